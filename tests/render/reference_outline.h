/*
 * Turns a 24-bit text bitmap, stored bottom row first, into a canvas of blue, green, red and
 * coverage in percent. It works in two passes over the same window: the outline goes down first,
 * and then the text is mixed over it. The order matters, because an outline drawn second would
 * recolour neighbouring glyph pixels. The caller sets the colours and the outline width in the
 * state beforehand. Only the canvas is written; the painted row range in the state is left as it
 * was.
 */
#pragma once
// The canvas conversion as it was first written, kept as the reference for
// the faster one: every drawn pixel stamps the whole outline shape around
// itself, offset by offset, which costs the square of the outline width.

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "render/render_state.h"
#include "render/text_canvas.h"

namespace rendertest {

inline void ReferencePaintCanvas(RenderState* state, const uint8_t* bits, const ScanWindow& window,
                                 int64_t canvasRowOfTop) {
    const int64_t width = state->canvasWidth;
    const int64_t height = state->canvasHeight;
    const int64_t u = state->outlineWidth;
    // Pure black becomes (1, 1, 1), so neither colour is all zero, which is what an untouched
    // pixel holds.
    auto drawable = [](RgbColour c) {
        return (c.red | c.green | c.blue) != 0 ? c : RgbColour{1, 1, 1};
    };
    const RgbColour text = drawable(state->textColour);
    const RgbColour outline = drawable(state->outlineColour);
    const int64_t rowLength = BitmapRowLength(width);
    const int64_t firstColumn = std::max<int64_t>(window.firstColumn, 0);
    const int64_t lastColumn = std::min<int64_t>(window.lastColumn, width - 1);
    const int64_t firstRow = std::max<int64_t>(window.firstRow, 0);
    const int64_t lastRow = std::min<int64_t>(window.lastRow, height - 1);
    // Scales the sum of three bytes to 0 to 100, rounding down: white is 765 and gives 100, while
    // a sum of 7 or less gives 0 and counts as no ink.
    auto brightness = [&](int64_t x, int64_t y) {
        const uint8_t* p = bits + (height - 1 - y) * rowLength + 3 * x;
        return static_cast<int64_t>((p[0] + p[1] + p[2]) * 100 / 765);
    };
    auto pixel = [&](int64_t row, int64_t column) {
        return state->canvas + (row * width + column) * 4;
    };
    // The window limits only what is read. Rows are shifted and outlines spread, so each target
    // pixel is checked here before it is written.
    auto onCanvas = [&](int64_t row, int64_t column) {
        return row >= 0 && row < height && column >= 0 && column < width;
    };
    if (u > 0) {
        for (int64_t y = firstRow; y <= lastRow; ++y) {
            for (int64_t x = firstColumn; x <= lastColumn; ++x) {
                const int64_t f = brightness(x, y);
                if (f == 0) continue;
                const int64_t row = canvasRowOfTop - y;
                for (int64_t j = -u; j <= u; ++j) {
                    for (int64_t k = -u; k <= u; ++k) {
                        const int64_t distance = std::abs(j) + std::abs(k);
                        // The shape is a diamond of reach u + 1 whose four tips are cut off, since
                        // j and k stop at u. The centre is left to the text pass.
                        if (distance == 0 || distance > u + 1 || !onCanvas(row + j, x + k))
                            continue;
                        uint8_t* p = pixel(row + j, x + k);
                        p[0] = outline.blue;
                        p[1] = outline.green;
                        p[2] = outline.red;
                        // Fades from 100 beside the pixel to 80 at the rim. For u = 2, distances
                        // 1, 2 and 3 give 100, 90 and 80.
                        const int64_t fade = 80 + (20 * (u - distance) + 20) / u;
                        // Keeping the maximum makes overlapping stamps independent of their order
                        // and preserves stronger coverage already present.
                        p[3] = static_cast<uint8_t>(std::max<int64_t>(p[3], f * fade / 100));
                    }
                }
            }
        }
    }
    for (int64_t y = firstRow; y <= lastRow; ++y) {
        for (int64_t x = firstColumn; x <= lastColumn; ++x) {
            const int64_t k = brightness(x, y);
            const int64_t row = canvasRowOfTop - y;
            if (k == 0 || !onCanvas(row, x)) continue;
            uint8_t* p = pixel(row, x);
            // Without an outline the glyph's own brightness is the coverage, so its edges blend
            // with the frame later.
            if (u <= 0) {
                p[0] = text.blue;
                p[1] = text.green;
                p[2] = text.red;
                p[3] = static_cast<uint8_t>(k);
                continue;
            }
            // Moves from outline to text colour by k percent: o = 10, t = 200 and k = 50 give 105.
            // Coverage is then full, because the soft edge has already been mixed into the
            // outline.
            auto mix = [k](int64_t o, int64_t t) {
                return static_cast<uint8_t>((o * 100 - k * (o - t)) / 100);
            };
            p[0] = mix(outline.blue, text.blue);
            p[1] = mix(outline.green, text.green);
            p[2] = mix(outline.red, text.red);
            p[3] = 100;
        }
    }
}

}  // namespace rendertest
