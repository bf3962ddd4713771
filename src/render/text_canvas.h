#pragma once
// The conversion of the drawn bitmap (white text on black) into canvas
// pixels: brightness becomes coverage, coloured with the text colour and,
// with an outline width above 0, surrounded by a fading outline.

#include <cstdint>
#include <vector>

#include "render/rgb_colour.h"

struct RenderState;

// Bitmap rows and canvas columns that the conversion visits, inclusive,
// rows counted from the top of the surface.
struct ScanWindow {
    int32_t firstColumn;
    int32_t lastColumn;
    int32_t firstRow;
    int32_t lastRow;
};

// Pixels of a window drawn in a colour of their own instead of the text
// colour. The window leans with slanted text: on a row y its columns move
// by slant x (baselineRow - y).
struct ColourBox {
    ScanWindow window;
    RgbColour colour;
    double slant = 0.0;
    int32_t baselineRow = 0;
};

// Bytes of one row of a 24-bit bitmap `width` pixels wide: width x 3 rounded
// up to a multiple of 4.
int64_t BitmapRowLength(int64_t width);

// The brightness of every bitmap pixel inside `window` (clipped to the
// canvas) is painted into the canvas, the bitmap pixel of row y going to
// canvas row `canvasRowOfTop` - y. `bits` is a bottom-up 24-bit bitmap of
// canvasWidth x canvasHeight pixels with rows of BitmapRowLength bytes.
// Places outside the canvas are skipped, and so are outline offsets that
// would cross the left or right edge. Widens the painted row range.
// Drawn pixels inside one of `colourBoxes` (a later box over an earlier
// one) take its colour.
void PaintCanvas(RenderState* renderState, const uint8_t* bits, const ScanWindow& window,
                 int64_t canvasRowOfTop, const std::vector<ColourBox>& colourBoxes = {});
