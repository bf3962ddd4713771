/*
 * Allocates zero-filled 24-bit bitmaps and finds their rows. CreateDibSection records the row
 * order that Row uses to turn a row counted from the top into an address.
 */
#include "platform/dib_section.h"

#include <cstdint>
#include <new>

namespace {

// Larger bitmaps are refused, as a 32-bit system could not map them.
constexpr uint64_t kMaxDibBytes = INT32_MAX;

}  // namespace

// y must lie in 0 to height - 1, as nothing checks it. Bottom-up with height 4, row 0 is stored
// row 3.
uint8_t* DibSection::Row(int32_t y) const {
    const int32_t stored = topDown ? y : height - 1 - y;
    return pixels.get() + static_cast<size_t>(stored) * rowLength;
}

// Width 5 has 120 bits: 151 / 32 gives 4 words, so 16 bytes.
size_t DibRowLength(int32_t width) {
    return static_cast<size_t>((static_cast<uint64_t>(width) * 24 + 31) / 32 * 4);
}

std::unique_ptr<DibSection> CreateDibSection(int32_t width, int32_t height, bool topDown) {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    const uint64_t rowLength = DibRowLength(width);
    if (rowLength > kMaxDibBytes / static_cast<uint64_t>(height)) {
        return nullptr;
    }
    const size_t bytes = static_cast<size_t>(rowLength * static_cast<uint64_t>(height));
    auto dib = std::unique_ptr<DibSection>(new (std::nothrow) DibSection);
    if (!dib) {
        return nullptr;
    }
    dib->pixels.reset(new (std::nothrow) uint8_t[bytes]());
    if (!dib->pixels) {
        return nullptr;
    }
    dib->width = width;
    dib->height = height;
    dib->topDown = topDown;
    dib->rowLength = static_cast<size_t>(rowLength);
    return dib;
}
