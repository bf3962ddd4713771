#pragma once
// Helpers for the renderer's tests: frames, hand-made bitmaps, styled
// render states and PNG dumps of what was drawn.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/render_state.h"

namespace rendertest {

struct StateDeleter {
    void operator()(RenderState* state) const { DestroyRenderState(state); }
};
using StatePtr = std::unique_ptr<RenderState, StateDeleter>;

// A planar YUV 4:2:0 frame filled with one colour.
struct YuvFrame {
    YuvFrame(int width, int height, uint8_t luma, uint8_t cb = 128, uint8_t cr = 128);
    // A copy whose planes are its own.
    YuvFrame(const YuvFrame& other);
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

// A black bottom-up 24-bit bitmap, rows rounded up to 4 bytes.
struct HandBitmap {
    HandBitmap(int width, int height);
    void Set(int x, int y, uint8_t grey);  // y counted from the top
    int width;
    int height;
    int rowLength;
    std::vector<uint8_t> bytes;
};

// One canvas pixel, addressed by frame row (from the top).
struct CanvasPixel {
    uint8_t blue, green, red, coverage;
    bool Empty() const { return blue == 0 && green == 0 && red == 0; }
};
CanvasPixel CanvasAtFrameRow(const RenderState& state, int x, int frameRow);

// Frame rows (from the top) and columns that hold non-empty canvas pixels;
// first > last when the canvas is empty. With fillOnly, pixels in the
// outline colour (1, 1, 1) are left out.
struct InkBox {
    int firstColumn, lastColumn, firstRow, lastRow;
    bool Empty() const { return firstRow > lastRow; }
};
InkBox CanvasInk(const RenderState& state, bool fillOnly = false);

// A render state with an enabled surface, white text with a black outline
// of `outlineWidth`, opacity 100 and a font of `pointSize` in `face`.
StatePtr MakeTextState(int width, int height, int pointSize, int outlineWidth, int textBottom,
                       const char* face = "DejaVu Sans");

// Writes the frame as a PNG into $SUBBURN_PNG_DIR when that is set, so that
// a person can look at it. Returns the path written, or empty.
std::string DumpFramePng(const YuvFrame& frame, const std::string& name);

// The same with the frame's luma plane alone, as a grey PNG.
std::string DumpLumaPng(const YuvFrame& frame, const std::string& name);

// The luma of the picture in a PNG file, row by row (HostError when it
// cannot be read).
std::vector<uint8_t> ReadPngLuma(const std::string& path, int* width, int* height);

// Whether the tests of this suite draw with the fonts in tests/fixtures/fonts
// only (set before fontconfig is first used).
bool FontsPinned();

}  // namespace rendertest
