#pragma once
// A bitmap subtitle rectangle made ready for a frame: premultiplied RGBA
// pixels at the frame position they cover.

#include <cstdint>
#include <vector>

struct PlacedImage {
    int32_t x = 0;  // frame column of the left edge
    int32_t y = 0;  // frame row of the top edge
    int32_t width = 0;
    int32_t height = 0;
    // width x height pixels of red, green, blue and alpha, the colours
    // multiplied by alpha, top row first.
    std::vector<uint8_t> rgba;
};
