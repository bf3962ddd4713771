#pragma once
// A planar YUV 4:2:0 frame filled with one colour, for the renderer's tests,
// benchmarks and fuzz targets. Each plane carries FFmpeg's usual padding:
// the converters' vector code reads and writes a little past the last row.

#include <cstdint>
#include <vector>

#include "platform/picture.h"

namespace rendertest {

struct YuvFrame {
    YuvFrame(int columns, int rows, uint8_t lumaValue, uint8_t cbValue = 128, uint8_t crValue = 128)
        : width(columns),
          height(rows),
          chromaWidth((columns + 1) / 2),
          luma(static_cast<size_t>(columns) * rows + kPicturePadding, lumaValue),
          cb(static_cast<size_t>(chromaWidth) * ((rows + 1) / 2) + kPicturePadding, cbValue),
          cr(static_cast<size_t>(chromaWidth) * ((rows + 1) / 2) + kPicturePadding, crValue),
          planes{luma.data(), cb.data(), cr.data()},
          lineSizes{columns, chromaWidth} {}
    // A copy whose planes are its own.
    YuvFrame(const YuvFrame& other)
        : width(other.width),
          height(other.height),
          chromaWidth(other.chromaWidth),
          luma(other.luma),
          cb(other.cb),
          cr(other.cr),
          planes{luma.data(), cb.data(), cr.data()},
          lineSizes{other.lineSizes[0], other.lineSizes[1]} {}
    YuvFrame& operator=(const YuvFrame&) = delete;

    int width;
    int height;
    int chromaWidth;
    std::vector<uint8_t> luma;
    std::vector<uint8_t> cb;
    std::vector<uint8_t> cr;
    uint8_t* planes[3];
    int lineSizes[2];
    uint8_t Luma(int x, int y) const { return luma[static_cast<size_t>(y) * width + x]; }
};

}  // namespace rendertest
