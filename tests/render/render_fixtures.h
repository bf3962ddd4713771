#pragma once
// Helpers for the renderer's tests: frames (yuv_frame.h), hand-made bitmaps,
// styled render states (styled_state.h) and PNG dumps of what was drawn.

#include <cstdint>
#include <string>
#include <vector>

#include "render/render_state.h"
#include "styled_state.h"
#include "yuv_frame.h"

namespace rendertest {

// A black bottom-up 24-bit bitmap, rows rounded up to 4 bytes.
struct HandBitmap {
    HandBitmap(int columns, int rows);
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
