#pragma once
// The pixels of a 24-bit device-independent bitmap.

#include <cstddef>
#include <cstdint>
#include <memory>

struct DibSection {
    int32_t width = 0;
    int32_t height = 0;
    // Row 0 is the top row when true, the bottom row otherwise.
    bool topDown = false;
    size_t rowLength = 0;
    std::unique_ptr<uint8_t[]> pixels;

    // The first byte of row y counted from the top.
    uint8_t* Row(int32_t y) const;
};

// Bytes per row of a 24-bit bitmap of this width: rounded up to 4.
size_t DibRowLength(int32_t width);

// A black bitmap; null when the size is not positive, too large to
// address, or cannot be allocated.
std::unique_ptr<DibSection> CreateDibSection(int32_t width, int32_t height, bool topDown);
