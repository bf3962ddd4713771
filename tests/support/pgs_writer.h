/*
 * Builds the whole stream in one byte vector, which WriteSup then saves. Each helper fills a
 * payload and passes it to Segment, which puts the time, type and size in front. An object's
 * position in its set ties the segments together, serving as both object and window number.
 * Numbers go through Be, which drops bits that don't fit, so callers must keep values within their
 * fields and pass the sets in time order.
 */
#pragma once
// Writes Blu-ray presentation graphics streams for the tests, as .sup
// files: for each display set a composition, its windows, one palette, the
// run-length coded objects and an end segment. An empty set of objects
// clears the screen.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace pgs {

// Cr comes before Cb, the order in which the entry is written, which matters when entries are
// brace-initialised.
struct PaletteEntry {
    uint8_t index, y, cr, cb, alpha;
};

// The indices must hold width times height bytes, because Rle reads that many without checking.
struct Object {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<uint8_t> indices;  // width x height, top row first
    bool forced = false;
};

// The palette is written only when there are objects; a clearing set ignores it.
struct DisplaySet {
    int64_t ms = 0;
    int canvasWidth = 1920, canvasHeight = 1080;
    std::vector<PaletteEntry> palette;
    std::vector<Object> objects;  // none: the set clears the screen
};

// A width x height object of one palette index.
inline Object Filled(int x, int y, int width, int height, uint8_t index, bool forced = false) {
    Object object;
    object.x = x, object.y = y, object.width = width, object.height = height;
    object.indices.assign(static_cast<size_t>(width) * height, index);
    object.forced = forced;
    return object;
}

namespace detail {

// Writes the lowest `bytes` bytes of value, highest first: 1920 in two bytes is 07 80.
inline void Be(std::vector<uint8_t>* out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// One run of `length` (1 to 16383) pixels of `colour`.
inline void Run(std::vector<uint8_t>* out, uint8_t colour, int length) {
    // One or two pixels are shorter as plain bytes. Colour 0 can't be written this way, since a
    // zero byte introduces a coded run.
    if (colour != 0 && length <= 2) {
        out->insert(out->end(), static_cast<size_t>(length), colour);
        return;
    }
    out->push_back(0);
    // Lengths up to 63 fit the low six bits of one byte; longer ones use 14 bits over two. 300
    // pixels of colour 5 become 00 C1 2C 05, and 10 pixels of colour 0 become 00 0A, without a
    // colour byte.
    const int longRun = length >= 64 ? 0x40 : 0;
    const int coloured = colour != 0 ? 0x80 : 0;
    if (longRun) {
        Be(out, static_cast<uint64_t>(coloured | longRun | (length >> 8)), 1);
        Be(out, static_cast<uint64_t>(length & 0xFF), 1);
    } else {
        Be(out, static_cast<uint64_t>(coloured | length), 1);
    }
    if (coloured) out->push_back(colour);
}

inline std::vector<uint8_t> Rle(const Object& object) {
    std::vector<uint8_t> out;
    for (int row = 0; row < object.height; ++row) {
        const uint8_t* line = object.indices.data() + static_cast<size_t>(row) * object.width;
        for (int x = 0; x < object.width;) {
            int length = 1;
            // Runs stop at the row's end and at 16383, the most that 14 bits hold, so a longer
            // stretch is split into several runs.
            while (x + length < object.width && line[x + length] == line[x] && length < 16383)
                ++length;
            Run(&out, line[x], length);
            x += length;
        }
        // Two zeros end the row. They can't be mistaken for a run, because the byte after a run's
        // leading zero is nonzero for lengths from 1 up.
        out.push_back(0);
        out.push_back(0);
    }
    return out;
}

// The size field has 16 bits, so a payload may hold at most 65535 bytes. The time has 32 bits of
// 90 kHz ticks, which wrap after about 13 hours.
inline void Segment(std::vector<uint8_t>* out, int64_t ms, uint8_t type,
                    const std::vector<uint8_t>& payload) {
    out->push_back('P');
    out->push_back('G');
    Be(out, static_cast<uint64_t>(ms * 90), 4);  // presentation time, 90 kHz
    Be(out, 0, 4);                               // decoding time
    out->push_back(type);
    Be(out, payload.size(), 2);
    out->insert(out->end(), payload.begin(), payload.end());
}

inline void Composition(std::vector<uint8_t>* out, const DisplaySet& set, int number) {
    std::vector<uint8_t> pcs;
    Be(&pcs, static_cast<uint64_t>(set.canvasWidth), 2);
    Be(&pcs, static_cast<uint64_t>(set.canvasHeight), 2);
    pcs.push_back(0x10);  // frame rate
    Be(&pcs, static_cast<uint64_t>(number), 2);
    pcs.push_back(set.objects.empty() ? 0x00 : 0x80);  // normal update or epoch start
    pcs.push_back(0);                                  // no palette-only update
    pcs.push_back(0);                                  // palette 0
    // The count is a single byte, which limits a set to 255 objects.
    pcs.push_back(static_cast<uint8_t>(set.objects.size()));
    for (size_t i = 0; i < set.objects.size(); ++i) {
        const Object& object = set.objects[i];
        Be(&pcs, i, 2);                          // object
        pcs.push_back(static_cast<uint8_t>(i));  // window
        pcs.push_back(object.forced ? 0x40 : 0x00);
        Be(&pcs, static_cast<uint64_t>(object.x), 2);
        Be(&pcs, static_cast<uint64_t>(object.y), 2);
    }
    Segment(out, set.ms, 0x16, pcs);
}

inline void Windows(std::vector<uint8_t>* out, const DisplaySet& set) {
    std::vector<uint8_t> wds;
    wds.push_back(static_cast<uint8_t>(set.objects.size()));
    for (size_t i = 0; i < set.objects.size(); ++i) {
        const Object& object = set.objects[i];
        wds.push_back(static_cast<uint8_t>(i));
        // Each window is exactly its object's rectangle, so the object fills it.
        for (int value : {object.x, object.y, object.width, object.height})
            Be(&wds, static_cast<uint64_t>(value), 2);
    }
    Segment(out, set.ms, 0x17, wds);
}

inline void Palette(std::vector<uint8_t>* out, const DisplaySet& set) {
    std::vector<uint8_t> pds = {0, 0};  // palette 0, version 0
    for (const PaletteEntry& entry : set.palette) {
        pds.insert(pds.end(), {entry.index, entry.y, entry.cr, entry.cb, entry.alpha});
    }
    Segment(out, set.ms, 0x14, pds);
}

// An object in as many segments as its coded size needs.
inline void Objects(std::vector<uint8_t>* out, const DisplaySet& set) {
    // Leaves room for the fields before the data: 11 bytes in an object's first segment and 4 in
    // the others. The largest payload is 65519 + 11 = 65530 bytes.
    constexpr size_t kChunk = 0xFFFF - 16;
    for (size_t i = 0; i < set.objects.size(); ++i) {
        const Object& object = set.objects[i];
        const std::vector<uint8_t> rle = Rle(object);
        // The test for offset 0 gives an object with no coded data one segment all the same.
        for (size_t offset = 0; offset == 0 || offset < rle.size(); offset += kChunk) {
            const bool first = offset == 0;
            const bool last = offset + kChunk >= rle.size();
            std::vector<uint8_t> ods;
            Be(&ods, i, 2);
            ods.push_back(0);  // version
            // The flags mark the first and last pieces, and a lone segment has both, 0xC0. 100000
            // coded bytes make a piece of 65519 with 0x80 and one of 34481 with 0x40.
            ods.push_back(static_cast<uint8_t>((first ? 0x80 : 0) | (last ? 0x40 : 0)));
            if (first) {
                // This length covers the data of all the object's segments plus the four bytes of
                // width and height, not just the piece in this one.
                Be(&ods, rle.size() + 4, 3);
                Be(&ods, static_cast<uint64_t>(object.width), 2);
                Be(&ods, static_cast<uint64_t>(object.height), 2);
            }
            const size_t end = std::min(rle.size(), offset + kChunk);
            ods.insert(ods.end(), rle.begin() + static_cast<long>(offset),
                       rle.begin() + static_cast<long>(end));
            Segment(out, set.ms, 0x15, ods);
        }
    }
}

}  // namespace detail

inline std::vector<uint8_t> SupBytes(const std::vector<DisplaySet>& sets) {
    std::vector<uint8_t> out;
    int number = 0;
    for (const DisplaySet& set : sets) {
        // The number goes up by one for each set, clearing sets included.
        detail::Composition(&out, set, number++);
        detail::Windows(&out, set);
        if (!set.objects.empty()) {
            detail::Palette(&out, set);
            detail::Objects(&out, set);
        }
        // The end segment has no payload and closes each set, including one that only clears the
        // screen.
        detail::Segment(&out, set.ms, 0x80, {});
    }
    return out;
}

inline void WriteSup(const std::string& path, const std::vector<DisplaySet>& sets) {
    const std::vector<uint8_t> bytes = SupBytes(sets);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

}  // namespace pgs
