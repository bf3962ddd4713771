#include "render/text_canvas.h"

#include <algorithm>
#include <cstdlib>

#include "render/render_state.h"

namespace {

constexpr int kCanvasPixelBytes = 4;
constexpr int kFullCoverage = 100;

// Black would mark a canvas pixel as empty, so black is drawn as (1, 1, 1).
RgbColour Drawable(RgbColour colour) {
    if (colour.red == 0 && colour.green == 0 && colour.blue == 0) return RgbColour{1, 1, 1};
    return colour;
}

// The canvas rows and columns a conversion may write, and what it writes.
struct CanvasTarget {
    uint8_t* pixels;
    int64_t width;
    int64_t height;
    RgbColour text;
    RgbColour outline;
    int64_t outlineWidth;
    int64_t firstPainted;
    int64_t lastPainted;
};

void PutColour(uint8_t* pixel, RgbColour colour) {
    pixel[0] = colour.blue;
    pixel[1] = colour.green;
    pixel[2] = colour.red;
}

uint8_t* PixelAt(CanvasTarget& target, int64_t row, int64_t column) {
    target.firstPainted = std::min(target.firstPainted, row);
    target.lastPainted = std::max(target.lastPainted, row);
    return target.pixels + (row * target.width + column) * kCanvasPixelBytes;
}

bool RowInside(const CanvasTarget& target, int64_t row) { return row >= 0 && row < target.height; }

// Brightness in percent of the pixel at column x, row y (from the top).
int Brightness(const uint8_t* bits, int64_t rowLength, int64_t height, int64_t x, int64_t y) {
    const uint8_t* pixel = bits + (height - 1 - y) * rowLength + 3 * x;
    return (pixel[0] + pixel[1] + pixel[2]) * 100 / 765;
}

void PaintPlain(CanvasTarget& target, int64_t row, int64_t column, int brightness) {
    if (!RowInside(target, row)) return;
    uint8_t* pixel = PixelAt(target, row, column);
    PutColour(pixel, target.text);
    pixel[3] = static_cast<uint8_t>(brightness);
}

// Outline around one drawn pixel: every offset within the diamond
// |j| + |k| <= u + 1 cut to the square of side 2u + 1, fading from the
// pixel's brightness at distance 1 to 80 % of it at distance u + 1. Only
// offsets that stay on the canvas are visited.
void PaintOutline(CanvasTarget& target, int64_t row, int64_t column, int brightness) {
    const int64_t u = target.outlineWidth;
    const int64_t firstJ = std::max(-u, -row);
    const int64_t lastJ = std::min(u, target.height - 1 - row);
    for (int64_t j = firstJ; j <= lastJ; ++j) {
        const int64_t reach = std::min(u, u + 1 - std::abs(j));
        const int64_t firstK = std::max(-reach, -column);
        const int64_t lastK = std::min(reach, target.width - 1 - column);
        for (int64_t k = firstK; k <= lastK; ++k) {
            const int64_t distance = std::abs(j) + std::abs(k);
            if (distance == 0) continue;
            const int64_t fade = 80 + (20 * (u - distance) + 20) / u;
            const auto coverage = static_cast<uint8_t>(brightness * fade / 100);
            uint8_t* pixel = PixelAt(target, row + j, column + k);
            PutColour(pixel, target.outline);
            pixel[3] = std::max(pixel[3], coverage);
        }
    }
}

// Anti-aliased text edges mix outline and text colour by brightness.
void PaintFill(CanvasTarget& target, int64_t row, int64_t column, int brightness) {
    if (!RowInside(target, row)) return;
    auto mix = [brightness](int outline, int text) {
        return static_cast<uint8_t>((outline * 100 - brightness * (outline - text)) / 100);
    };
    uint8_t* pixel = PixelAt(target, row, column);
    pixel[0] = mix(target.outline.blue, target.text.blue);
    pixel[1] = mix(target.outline.green, target.text.green);
    pixel[2] = mix(target.outline.red, target.text.red);
    pixel[3] = kFullCoverage;
}

using PixelPainter = void (*)(CanvasTarget&, int64_t, int64_t, int);

void PaintPass(CanvasTarget& target, const uint8_t* bits, const ScanWindow& window,
               int64_t canvasRowOfTop, PixelPainter paint) {
    const int64_t rowLength = BitmapRowLength(target.width);
    for (int64_t y = window.firstRow; y <= window.lastRow; ++y) {
        for (int64_t x = window.firstColumn; x <= window.lastColumn; ++x) {
            int brightness = Brightness(bits, rowLength, target.height, x, y);
            if (brightness > 0) paint(target, canvasRowOfTop - y, x, brightness);
        }
    }
}

ScanWindow ClipToCanvas(const ScanWindow& window, int32_t width, int32_t height) {
    return ScanWindow{std::max(window.firstColumn, 0), std::min(window.lastColumn, width - 1),
                      std::max(window.firstRow, 0), std::min(window.lastRow, height - 1)};
}

}  // namespace

int64_t BitmapRowLength(int64_t width) { return (width * 24 + 31) / 32 * 4; }

void PaintCanvas(RenderState* renderState, const uint8_t* bits, const ScanWindow& window,
                 int64_t canvasRowOfTop) {
    if (!renderState->canvas || !bits) return;
    const ScanWindow clipped =
        ClipToCanvas(window, renderState->canvasWidth, renderState->canvasHeight);
    CanvasTarget target{renderState->canvas,
                        renderState->canvasWidth,
                        renderState->canvasHeight,
                        Drawable(renderState->textColour),
                        Drawable(renderState->outlineColour),
                        renderState->outlineWidth,
                        renderState->paintedFirstRow,
                        renderState->paintedLastRow};
    if (renderState->paintedFirstRow > renderState->paintedLastRow) {
        target.firstPainted = target.height;
        target.lastPainted = -1;
    }
    if (target.outlineWidth <= 0) {
        PaintPass(target, bits, clipped, canvasRowOfTop, PaintPlain);
    } else {
        PaintPass(target, bits, clipped, canvasRowOfTop, PaintOutline);
        PaintPass(target, bits, clipped, canvasRowOfTop, PaintFill);
    }
    if (target.firstPainted <= target.lastPainted) {
        renderState->paintedFirstRow = static_cast<int32_t>(target.firstPainted);
        renderState->paintedLastRow = static_cast<int32_t>(target.lastPainted);
    }
}
