/*
 * Blends shaped text and solid bars into a 24-bit bitmap. PaintText splits each glyph's position
 * into a whole pixel and a sub-pixel step, asks the GlyphCache for the image at that step and
 * blends it, clipped to the bitmap. PaintBar writes through the same pixel blend at full coverage.
 * Images are borrowed from the cache, so it must not be trimmed while PaintText runs.
 */
#include "platform/glyph_painter.h"

#include <algorithm>

namespace {

struct Colour {
    int blue;
    int green;
    int red;
};

// A COLORREF holds red in its lowest byte, while BlendPixel writes blue first.
Colour FromColourRef(COLORREF colour) {
    return Colour{static_cast<int>((colour >> 16) & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>(colour & 0xFF)};
}

// A position in 26.6 pixels split into whole pixels (rounded down) and
// sub-pixel steps, rounded to the nearest step.
struct SplitPosition {
    int64_t pixels;
    int steps;
};

// Division truncates towards zero, so negative values need their own formulas to round the same
// way. With 16 units to a step, 70 gives 4 steps, which is pixel 1, step 0; -10 gives -1 step,
// which is pixel -1, step 3. The step is therefore always 0 to 3, as the cache expects.
SplitPosition Split(int64_t position) {
    constexpr int64_t kStep = 64 / kSubpixelSteps;
    const int64_t steps =
        position >= 0 ? (position + kStep / 2) / kStep : -((-position + kStep / 2 - 1) / kStep);
    const int64_t pixels =
        steps >= 0 ? steps / kSubpixelSteps : -((-steps + kSubpixelSteps - 1) / kSubpixelSteps);
    return SplitPosition{pixels, static_cast<int>(steps - pixels * kSubpixelSteps)};
}

// Coverage 255 gives exactly the colour. A channel of 200 blended towards 0 at coverage 128
// changes by -25600 / 255 = -100 and ends at 100.
void BlendPixel(uint8_t* pixel, Colour colour, int coverage) {
    pixel[0] = static_cast<uint8_t>(pixel[0] + (colour.blue - pixel[0]) * coverage / 255);
    pixel[1] = static_cast<uint8_t>(pixel[1] + (colour.green - pixel[1]) * coverage / 255);
    pixel[2] = static_cast<uint8_t>(pixel[2] + (colour.red - pixel[2]) * coverage / 255);
}

// Blends a coverage image whose top-left pixel goes to (left, top).
void BlendCoverage(const GlyphImage& image, int64_t left, int64_t top, Colour colour,
                   const DibSection& target) {
    // The limits are in the image's own rows and columns: with top at -3, drawing starts at image
    // row 3. An image wholly outside gets an empty range.
    const int64_t firstRow = std::max<int64_t>(0, -top);
    const int64_t lastRow = std::min<int64_t>(image.rows, target.height - top);
    const int64_t firstColumn = std::max<int64_t>(0, -left);
    const int64_t lastColumn = std::min<int64_t>(image.width, target.width - left);
    for (int64_t row = firstRow; row < lastRow; ++row) {
        const uint8_t* source = image.coverage.data() + row * image.width;
        uint8_t* destination = target.Row(static_cast<int32_t>(top + row));
        for (int64_t column = firstColumn; column < lastColumn; ++column) {
            if (source[column] != 0) {
                BlendPixel(destination + 3 * (left + column), colour, source[column]);
            }
        }
    }
}

}  // namespace

void PaintBar(int64_t left, int64_t right, int64_t top, int64_t bottom, COLORREF colour,
              const DibSection& target) {
    const Colour rgb = FromColourRef(colour);
    const int64_t firstRow = std::max<int64_t>(top, 0);
    const int64_t endRow = std::min<int64_t>(bottom, target.height);
    const int64_t firstColumn = std::max<int64_t>(left, 0);
    const int64_t endColumn = std::min<int64_t>(right, target.width);
    for (int64_t row = firstRow; row < endRow; ++row) {
        uint8_t* pixels = target.Row(static_cast<int32_t>(row));
        for (int64_t column = firstColumn; column < endColumn; ++column) {
            BlendPixel(pixels + 3 * column, rgb, 255);
        }
    }
}

void PaintText(const ShapedText& text, int64_t x, int64_t baseline, COLORREF colour,
               GlyphCache& glyphs, const DibSection& target) {
    const Colour rgb = FromColourRef(colour);
    for (const PlacedGlyph& glyph : text.glyphs) {
        // Added up in 1/64 pixel before rounding, so the glyph's fraction is kept.
        const SplitPosition across = Split(x * 64 + glyph.x);
        const SplitPosition up = Split(glyph.y);
        const GlyphImage* image = glyphs.Get(*glyph.face, glyph.glyph, across.steps, up.steps);
        if (image) {
            // Glyph heights count upwards but rows count downwards, so both are subtracted:
            // baseline 20 with image top 12 starts at row 8.
            BlendCoverage(*image, across.pixels + image->left, baseline - up.pixels - image->top,
                          rgb, target);
        }
    }
}
