#pragma once
// What a bitmap subtitle stream shows from one moment on: every rectangle
// on screen, replacing whatever was shown before.

#include <cstdint>
#include <limits>
#include <vector>

#include "bitmap/image_rect.h"
#include "platform/ycbcr_coding.h"

// The end of a set that stays until the stream clears or replaces it.
constexpr int64_t kOpenEnd = std::numeric_limits<int64_t>::max();

struct ImageSet {
    int64_t start = 0;       // media time in milliseconds
    int64_t end = kOpenEnd;  // exclusive; kOpenEnd until cleared or replaced
    // The size of the canvas the rectangles are placed on; 0 when the stream
    // names none, in which case the canvas is the frame.
    int32_t canvasWidth = 0;
    int32_t canvasHeight = 0;
    // The matrix of the stream's Y'CbCr palette, which the decoder turned
    // into the rectangles' RGB.
    YcbcrMatrix paletteMatrix = YcbcrMatrix::kBt601;
    std::vector<ImageRect> rects;  // none: the set clears the screen
    // Which set the stream's decoder gives it as (from 0), for a timeline
    // that keeps the rectangles' places but not their pixels; -1 when the
    // rectangles hold their pixels.
    int32_t decodeOrder = -1;
};
