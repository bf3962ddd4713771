#pragma once
// Resizes premultiplied RGBA pixels with a tent filter as wide as the
// larger of one source pixel and one target pixel: bilinear when it
// enlarges, an average over each target pixel's footprint when it shrinks.
// Premultiplied pixels mix without fringes, and every target pixel is a
// weighted mean of source pixels, so no colour exceeds its alpha.

#include <cstdint>
#include <vector>

// The part of the scaled picture that is made: columns [left, left + width)
// and rows [top, top + height) of a fullWidth x fullHeight result, so that a
// picture enlarged far beyond the frame costs only what the frame shows.
struct ScaledWindow {
    int64_t fullWidth;
    int64_t fullHeight;
    int64_t left;
    int64_t top;
    int width;
    int height;
};

// source: sourceWidth x sourceHeight pixels, 4 bytes each, top row first.
// Returns window.width x window.height pixels. Every size greater than 0.
std::vector<uint8_t> ScaleRgba(const std::vector<uint8_t>& source, int sourceWidth,
                               int sourceHeight, const ScaledWindow& window);
