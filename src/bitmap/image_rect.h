#pragma once
// One rectangle of a bitmap subtitle as its stream gives it: palette
// indices at a position on the subtitle canvas, and the palette they index.

#include <array>
#include <cstdint>
#include <vector>

struct ImageRect {
    int32_t x = 0;  // canvas column of the left edge
    int32_t y = 0;  // canvas row of the top edge
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> indices;  // width x height palette indices, top row first
    // 0xAARRGGBB, not premultiplied, in the RGB that the decoder derived from
    // the stream's YCbCr; entries the stream does not define are transparent.
    std::array<uint32_t, 256> palette{};
    bool forced = false;  // the stream flags it to be shown even without subtitles on
};
