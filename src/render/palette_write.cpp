/*
 * Reads the palette once, then walks the covered rectangle and replaces the index of each pixel
 * whose mask byte is set. A colour is looked up in a small hash table first, and only a miss
 * searches the whole palette. The table lives for one call, because its matches hold only for the
 * palette just read.
 */
#include "render/palette_write.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kPaletteEntries = 256;
// Colours already matched in this frame: text is drawn in few colours, so
// most pixels find theirs here instead of searching the palette.
constexpr int kRememberedColours = 1024;

struct Palette {
    int red[kPaletteEntries];
    int green[kPaletteEntries];
    int blue[kPaletteEntries];
};

Palette ReadPalette(const uint8_t* entries) {
    Palette palette;
    for (int i = 0; i < kPaletteEntries; ++i) {
        uint32_t entry;
        std::memcpy(&entry, entries + 4 * i, sizeof(entry));
        palette.red[i] = static_cast<int>((entry >> 16) & 0xFF);
        palette.green[i] = static_cast<int>((entry >> 8) & 0xFF);
        palette.blue[i] = static_cast<int>(entry & 0xFF);
    }
    return palette;
}

// The first entry at the least squared distance.
uint8_t NearestEntry(const Palette& palette, int red, int green, int blue) {
    int best = 0;
    // Above the greatest possible distance, 3 * 255 * 255 = 195075, so entry 0 is always accepted
    // first; the strict comparison below then keeps the lowest index on ties.
    int bestDistance = 3 * 256 * 256;
    for (int i = 0; i < kPaletteEntries; ++i) {
        const int r = palette.red[i] - red, g = palette.green[i] - green,
                  b = palette.blue[i] - blue;
        const int distance = r * r + g * g + b * b;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

// Remembered matches: the colour with a mark bit above it, and its entry.
struct ColourMemory {
    uint32_t colour[kRememberedColours] = {};
    uint8_t entry[kRememberedColours] = {};
};

uint8_t EntryFor(const Palette& palette, ColourMemory& memory, const uint8_t* bgr) {
    // The mark bit keeps black, 0x1000000, apart from an unused slot, which holds 0.
    const uint32_t colour =
        0x1000000u | (uint32_t{bgr[2]} << 16) | (uint32_t{bgr[1]} << 8) | bgr[0];
    // The product wraps at 32 bits and its top 10 bits pick the slot: black gives 0xB1000000, slot
    // 708.
    const uint32_t slot = (colour * 2654435761u) >> 22;
    // Comparing the whole colour makes a collision cost a new search, never a wrong entry; the
    // newcomer replaces the older colour.
    if (memory.colour[slot] != colour) {
        memory.colour[slot] = colour;
        memory.entry[slot] = NearestEntry(palette, bgr[2], bgr[1], bgr[0]);
    }
    return memory.entry[slot];
}

}  // namespace

bool WriteCoveredPaletteIndices(AVPicture* target, const AVPicture& colours,
                                const CoveredPixels& covered) {
    if (!target->data[0] || !target->data[1] || !colours.data[0]) return false;
    // Rows and columns outside the picture are cut off; an empty range writes nothing and still
    // returns true.
    const int firstRow = std::max(covered.firstRow, 0);
    const int lastRow = std::min(covered.lastRow, covered.height - 1);
    const int firstColumn = std::max(covered.firstColumn, 0);
    const int lastColumn = std::min(covered.lastColumn, covered.width - 1);
    const Palette palette = ReadPalette(target->data[1]);
    static_assert(kRememberedColours == 1 << 10, "the slot takes the top 10 bits of the hash");
    ColourMemory memory;
    for (int y = firstRow; y <= lastRow; ++y) {
        const uint8_t* mask = covered.mask + static_cast<size_t>(y) * covered.width;
        const uint8_t* bgr = colours.data[0] + static_cast<ptrdiff_t>(y) * colours.linesize[0];
        uint8_t* indices = target->data[0] + static_cast<ptrdiff_t>(y) * target->linesize[0];
        for (int x = firstColumn; x <= lastColumn; ++x) {
            if (mask[x]) indices[x] = EntryFor(palette, memory, bgr + 3 * x);
        }
    }
    return true;
}
