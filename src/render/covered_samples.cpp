#include "render/covered_samples.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
}

namespace {

// Where one component's samples lie and which bits of them are its own.
struct SampleLayout {
    int plane;
    int step;         // bytes from one sample to the next (bits in a bit stream)
    int offset;       // of the first sample's first byte (bit in a bit stream)
    int bytes;        // bytes one sample spans
    uint8_t bits[4];  // the component's bits in each of those bytes
    bool bitstream;
    int depth;
    bool wholeBytes;  // every bit of the spanned bytes is the component's
};

SampleLayout LayoutOf(const AVPixFmtDescriptor& desc, int component) {
    const AVComponentDescriptor& comp = desc.comp[component];
    SampleLayout layout{};
    layout.plane = comp.plane;
    layout.step = comp.step;
    layout.offset = comp.offset;
    layout.depth = comp.depth;
    layout.bitstream = (desc.flags & AV_PIX_FMT_FLAG_BITSTREAM) != 0;
    if (layout.bitstream) return layout;
    const int top = comp.shift + comp.depth;
    layout.bytes = top <= 8 ? 1 : top <= 16 ? 2 : 4;
    const bool bigEndian = (desc.flags & AV_PIX_FMT_FLAG_BE) != 0;
    // A sample that fits in one byte of a big-endian word sits in its
    // second byte.
    if (layout.bytes == 1 && bigEndian) layout.offset += 1;
    const uint64_t word = ((uint64_t{1} << comp.depth) - 1) << comp.shift;
    layout.wholeBytes = true;
    for (int i = 0; i < layout.bytes; ++i) {
        const int byteOfWord = bigEndian ? layout.bytes - 1 - i : i;
        layout.bits[i] = static_cast<uint8_t>(word >> (8 * byteOfWord));
        layout.wholeBytes = layout.wholeBytes && layout.bits[i] == 0xFF;
    }
    return layout;
}

inline void MergeByte(uint8_t* target, uint8_t source, uint8_t bits) {
    *target = static_cast<uint8_t>((*target & ~bits) | (source & bits));
}

// Copies the component's samples [first, end) of one row.
void CopySamples(const SampleLayout& layout, uint8_t* target, const uint8_t* source, int first,
                 int end) {
    if (layout.bitstream) {
        for (int x = first; x < end; ++x) {
            const int bit = x * layout.step + layout.offset;
            const int shift = 8 - layout.depth - (bit & 7);
            const auto bits = static_cast<uint8_t>(((1 << layout.depth) - 1) << shift);
            MergeByte(target + (bit >> 3), source[bit >> 3], bits);
        }
        return;
    }
    const size_t start = static_cast<size_t>(first) * layout.step + layout.offset;
    if (layout.wholeBytes && layout.step == layout.bytes) {
        std::memcpy(target + start, source + start, static_cast<size_t>(end - first) * layout.step);
        return;
    }
    for (size_t at = start, x = first; x < static_cast<size_t>(end); ++x, at += layout.step) {
        for (int i = 0; i < layout.bytes; ++i)
            MergeByte(target + at + i, source[at + i], layout.bits[i]);
    }
}

// Calls visit(first, end) for every run of non-zero bytes in mask[0, count).
template <typename Visit>
void ForEachRun(const uint8_t* mask, int count, Visit visit) {
    int x = 0;
    while (x < count) {
        for (uint64_t word; x + 8 <= count; x += 8) {
            std::memcpy(&word, mask + x, sizeof(word));
            if (word != 0) break;
        }
        while (x < count && mask[x] == 0) ++x;
        if (x >= count) return;
        const int first = x;
        while (x < count && mask[x] != 0) ++x;
        visit(first, x);
    }
}

// The components that share one subsampling, written together.
struct ComponentGroup {
    int log2Width = 0;
    int log2Height = 0;
    int count = 0;
    SampleLayout layouts[4];
};

// The 0/1 bytes of `mask` as 0x00/0xFF bytes.
inline uint64_t ByteSelect(const uint8_t* mask) {
    uint64_t word;
    std::memcpy(&word, mask, sizeof(word));
    return word * 0xFF;
}

// Copies the bytes of `source` whose mask byte is set, eight at a time.
void CopySelectedBytes(uint8_t* target, const uint8_t* source, const uint8_t* mask, int count) {
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const uint64_t select = ByteSelect(mask + x);
        if (select == 0) continue;
        uint64_t into, from;
        std::memcpy(&into, target + x, sizeof(into));
        std::memcpy(&from, source + x, sizeof(from));
        into = (into & ~select) | (from & select);
        std::memcpy(target + x, &into, sizeof(into));
    }
    for (; x < count; ++x) {
        if (mask[x]) target[x] = source[x];
    }
}

// The pairs of 0/1 bytes of two words ORed into one byte each: the eight
// samples of sixteen pixels at a footprint two columns wide.
inline uint64_t OrPairs(uint64_t low, uint64_t high) {
    auto pack = [](uint64_t word) {
        word = (word | (word >> 8)) & 0x00FF00FF00FF00FFull;
        word = (word | (word >> 8)) & 0x0000FFFF0000FFFFull;
        return (word | (word >> 16)) & 0x00000000FFFFFFFFull;
    };
    return pack(low) | (pack(high) << 32);
}

// Marks in sampleMask the samples whose footprint, 1 << log2Width columns
// wide, holds a covered pixel among columns [firstColumn, endColumn) of
// `row`. Footprints two columns wide inside the range go sixteen pixels at a
// time.
void MarkSamples(uint8_t* sampleMask, const uint8_t* row, int firstColumn, int endColumn,
                 int log2Width) {
    int sample = firstColumn >> log2Width;
    const int endSample = ((endColumn - 1) >> log2Width) + 1;
    auto markOne = [&](int at) {
        const int end = std::min((at + 1) << log2Width, endColumn);
        uint8_t any = 0;
        for (int x = std::max(at << log2Width, firstColumn); x < end; ++x) any |= row[x];
        sampleMask[at] |= any;
    };
    if (log2Width == 1) {
        if ((sample << 1) < firstColumn) markOne(sample++);
        for (; sample + 8 <= endSample && (sample + 8) * 2 <= endColumn; sample += 8) {
            uint64_t low, high, marks;
            std::memcpy(&low, row + sample * 2, sizeof(low));
            std::memcpy(&high, row + sample * 2 + 8, sizeof(high));
            if ((low | high) == 0) continue;
            std::memcpy(&marks, sampleMask + sample, sizeof(marks));
            marks |= OrPairs(low, high);
            std::memcpy(sampleMask + sample, &marks, sizeof(marks));
        }
    }
    for (; sample < endSample; ++sample) markOne(sample);
}

// Eight-bit samples one byte apart: a masked byte copy.
bool IsPlainByteLayout(const SampleLayout& layout) {
    return !layout.bitstream && layout.wholeBytes && layout.bytes == 1 && layout.step == 1;
}

void WriteGroup(const ComponentGroup& group, AVPicture* target, const AVPicture& source,
                const CoveredPixels& covered, uint8_t* sampleMask) {
    const int endColumn = covered.lastColumn + 1;
    const int firstSample = covered.firstColumn >> group.log2Width;
    const int samples = ((covered.lastColumn >> group.log2Width) + 1) - firstSample;
    const int firstSampleRow = covered.firstRow >> group.log2Height;
    const int lastSampleRow = covered.lastRow >> group.log2Height;
    for (int sampleRow = firstSampleRow; sampleRow <= lastSampleRow; ++sampleRow) {
        const int firstPixelRow = std::max(sampleRow << group.log2Height, covered.firstRow);
        const int lastPixelRow =
            std::min(((sampleRow + 1) << group.log2Height) - 1, covered.lastRow);
        const uint8_t* rowMask = covered.mask + static_cast<size_t>(firstPixelRow) * covered.width;
        if (group.log2Width != 0 || firstPixelRow != lastPixelRow) {
            std::memset(sampleMask + firstSample, 0, static_cast<size_t>(samples));
            for (int row = firstPixelRow; row <= lastPixelRow; ++row) {
                MarkSamples(sampleMask, covered.mask + static_cast<size_t>(row) * covered.width,
                            covered.firstColumn, endColumn, group.log2Width);
            }
            rowMask = sampleMask;
        }
        rowMask += firstSample;
        for (int i = 0; i < group.count; ++i) {
            const SampleLayout& layout = group.layouts[i];
            uint8_t* targetRow = target->data[layout.plane] +
                                 static_cast<ptrdiff_t>(sampleRow) * target->linesize[layout.plane];
            const uint8_t* sourceRow =
                source.data[layout.plane] +
                static_cast<ptrdiff_t>(sampleRow) * source.linesize[layout.plane];
            if (IsPlainByteLayout(layout)) {
                const int offset = layout.offset + firstSample;
                CopySelectedBytes(targetRow + offset, sourceRow + offset, rowMask, samples);
                continue;
            }
            ForEachRun(rowMask, samples, [&](int first, int end) {
                CopySamples(layout, targetRow, sourceRow, firstSample + first, firstSample + end);
            });
        }
    }
}

}  // namespace

bool WriteCoveredSamples(AVPicture* target, const AVPicture& source, AVPixelFormat pixelFormat,
                         const CoveredPixels& covered) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(pixelFormat);
    if (!desc || (desc->flags & AV_PIX_FMT_FLAG_HWACCEL)) return false;
    const CoveredPixels clipped{covered.mask,
                                covered.width,
                                covered.height,
                                std::max(covered.firstRow, 0),
                                std::min(covered.lastRow, covered.height - 1),
                                std::max(covered.firstColumn, 0),
                                std::min(covered.lastColumn, covered.width - 1)};
    if (clipped.firstRow > clipped.lastRow || clipped.firstColumn > clipped.lastColumn) return true;

    // Chroma components (1 and 2 of a YUV format) may be subsampled; luma,
    // alpha and RGB components never are.
    ComponentGroup groups[2];
    const bool rgb = (desc->flags & AV_PIX_FMT_FLAG_RGB) != 0;
    groups[1].log2Width = desc->log2_chroma_w;
    groups[1].log2Height = desc->log2_chroma_h;
    for (int component = 0; component < desc->nb_components; ++component) {
        const bool chroma = !rgb && (component == 1 || component == 2) && desc->nb_components > 2;
        ComponentGroup& group = groups[chroma ? 1 : 0];
        group.layouts[group.count++] = LayoutOf(*desc, component);
    }
    auto* sampleMask = static_cast<uint8_t*>(av_malloc(static_cast<size_t>(covered.width)));
    if (!sampleMask) return false;
    for (const ComponentGroup& group : groups) {
        if (group.count > 0) WriteGroup(group, target, source, clipped, sampleMask);
    }
    av_free(sampleMask);
    return true;
}
