#pragma once
// One image a subtitle renderer hands to the compositor: a rectangle of
// pixels at a place in the frame, and how its pixels are to be blended.
// Every renderer (the plain text canvas, the styled renderer, bitmap
// subtitles) describes its output as a list of these, so one compositor
// blends them all into any frame format.
//
// Colours are gamma-encoded R'G'B' at 8 bits, full range, in the same
// colour space as the frame's working copy: the frame's samples converted
// with the compositor's Y'CbCr matrix (BT.601 unless the caller names
// another), so a colour given here is the colour the frame shows.

#include <cstddef>
#include <cstdint>

#include "render/rgb_colour.h"

enum class SubtitleImageKind : uint8_t {
    // One byte of coverage per pixel (0 none, 255 full), drawn in `colour`
    // at `opacity` (0 transparent to 255 opaque), as libass's images are.
    kAlphaMask,
    // Four bytes per pixel, red, green, blue, alpha, the colours already
    // multiplied by alpha (0 transparent to 255 opaque): bitmap subtitles.
    kPremultipliedRgba,
    // Four bytes per pixel, blue, green, red, coverage in percent (0 to
    // 100), drawn at `opacity` percent: the plain text canvas. A black
    // pixel is an empty one, whatever its coverage.
    kCoverageCanvas,
};

struct SubtitleImage {
    SubtitleImageKind kind;
    // Frame pixel of the image's top-left corner; parts outside the frame
    // are clipped away.
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    // Bytes from one image row to the next one below it; negative for an
    // image stored bottom row first (`pixels` then points at the top row).
    ptrdiff_t stride;
    const uint8_t* pixels;  // the top row's first pixel
    RgbColour colour;       // kAlphaMask only
    int32_t opacity;        // kAlphaMask: 0 to 255; kCoverageCanvas: percent
};
