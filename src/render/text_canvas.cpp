#include "render/text_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "render/outline_grid.h"
#include "render/render_state.h"

namespace {

constexpr int kFullCoverage = 100;
// Outline widths up to this one use a table of the square's offsets around
// each drawn pixel; wider outlines are spread over a grid (OutlineGrid).
constexpr int kMaxTabulatedOutline = 8;
constexpr int kMaxTabulatedOffsets =
    (2 * kMaxTabulatedOutline + 1) * (2 * kMaxTabulatedOutline + 1);

// Black would mark a canvas pixel as empty, so black is drawn as (1, 1, 1).
RgbColour Drawable(RgbColour colour) {
    if (colour.red == 0 && colour.green == 0 && colour.blue == 0) return RgbColour{1, 1, 1};
    return colour;
}

// One offset of the outline square with its fade in percent.
struct OutlineOffset {
    int64_t byteDelta;
    int fade;
};

// The canvas a conversion writes, what it writes there, and the rows it
// has touched.
struct CanvasTarget {
    uint8_t* pixels;
    int64_t width;
    int64_t height;
    RgbColour text;
    RgbColour outline;
    int64_t outlineWidth;
    int64_t firstPainted;
    int64_t lastPainted;
    OutlineOffset offsets[kMaxTabulatedOffsets];
    int offsetCount;
};

// The offsets within the diamond |j| + |k| <= u + 1 cut to the square of
// side 2u + 1, the centre left out. Left empty for wide outlines.
void TabulateOffsets(CanvasTarget& target) {
    target.offsetCount = 0;
    const int64_t u = target.outlineWidth;
    if (u <= 0 || u > kMaxTabulatedOutline) return;
    for (int64_t j = -u; j <= u; ++j) {
        for (int64_t k = -u; k <= u; ++k) {
            const int64_t distance = std::abs(j) + std::abs(k);
            if (distance == 0 || distance > u + 1) continue;
            target.offsets[target.offsetCount++] =
                OutlineOffset{(j * target.width + k) * kCanvasPixelBytes,
                              static_cast<int>(OutlineFade(u, distance))};
        }
    }
}

void PutColour(uint8_t* pixel, RgbColour colour) {
    pixel[0] = colour.blue;
    pixel[1] = colour.green;
    pixel[2] = colour.red;
}

uint8_t* PixelAt(const CanvasTarget& target, int64_t row, int64_t column) {
    return target.pixels + (row * target.width + column) * kCanvasPixelBytes;
}

void PaintOutlinePixel(uint8_t* pixel, RgbColour colour, int coverage) {
    PutColour(pixel, colour);
    pixel[3] = std::max(pixel[3], static_cast<uint8_t>(coverage));
}

// Outline around a drawn pixel whose whole square lies on the canvas.
void PaintOutlineTabulated(const CanvasTarget& target, uint8_t* centre, int brightness) {
    for (int i = 0; i < target.offsetCount; ++i) {
        const OutlineOffset& offset = target.offsets[i];
        PaintOutlinePixel(centre + offset.byteDelta, target.outline,
                          brightness * offset.fade / 100);
    }
}

// Outline around a drawn pixel near an edge, or of a wide outline: only
// offsets that stay on the canvas are visited, so none wraps onto the
// neighbouring row.
void PaintOutlineClipped(const CanvasTarget& target, int64_t row, int64_t column, int brightness) {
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
            const auto coverage = static_cast<int>(brightness * OutlineFade(u, distance) / 100);
            PaintOutlinePixel(PixelAt(target, row + j, column + k), target.outline, coverage);
        }
    }
}

void PaintOutline(CanvasTarget& target, int64_t row, int64_t column, int brightness) {
    const int64_t u = target.outlineWidth;
    const bool squareInside = target.offsetCount > 0 && row >= u && row < target.height - u &&
                              column >= u && column < target.width - u;
    if (squareInside) {
        PaintOutlineTabulated(target, PixelAt(target, row, column), brightness);
    } else {
        PaintOutlineClipped(target, row, column, brightness);
    }
}

void PaintPlain(CanvasTarget& target, int64_t row, int64_t column, int brightness) {
    uint8_t* pixel = PixelAt(target, row, column);
    PutColour(pixel, target.text);
    pixel[3] = static_cast<uint8_t>(brightness);
}

// Anti-aliased text edges mix outline and text colour by brightness.
void PaintFill(CanvasTarget& target, int64_t row, int64_t column, int brightness) {
    auto mix = [brightness](int outline, int text) {
        return static_cast<uint8_t>((outline * 100 - brightness * (outline - text)) / 100);
    };
    uint8_t* pixel = PixelAt(target, row, column);
    pixel[0] = mix(target.outline.blue, target.text.blue);
    pixel[1] = mix(target.outline.green, target.text.green);
    pixel[2] = mix(target.outline.red, target.text.red);
    pixel[3] = kFullCoverage;
}

// Whether the bitmap bytes from `first` up to `end` are all black.
bool AllBlack(const uint8_t* first, const uint8_t* end) {
    for (; first + sizeof(uint64_t) <= end; first += sizeof(uint64_t)) {
        uint64_t word;
        std::memcpy(&word, first, sizeof(word));
        if (word != 0) return false;
    }
    for (; first < end; ++first) {
        if (*first != 0) return false;
    }
    return true;
}

// Visits the drawn pixels of the window's rows whose canvas places, widened
// by `reach` rows, meet the canvas, and records the rows painted. Black
// stretches of a row are stepped over a group of pixels at a time.
template <typename PixelPainter>
void PaintPass(CanvasTarget& target, const uint8_t* bits, const ScanWindow& window,
               int64_t canvasRowOfTop, int64_t reach, PixelPainter paint) {
    constexpr int64_t kGroup = 16;
    const int64_t rowLength = BitmapRowLength(target.width);
    for (int64_t y = window.firstRow; y <= window.lastRow; ++y) {
        const int64_t row = canvasRowOfTop - y;
        if (row + reach < 0 || row - reach >= target.height) continue;
        const uint8_t* bitmapRow = bits + (target.height - 1 - y) * rowLength;
        bool painted = false;
        for (int64_t group = window.firstColumn; group <= window.lastColumn; group += kGroup) {
            const int64_t groupEnd = std::min(group + kGroup, int64_t{window.lastColumn} + 1);
            if (AllBlack(bitmapRow + 3 * group, bitmapRow + 3 * groupEnd)) continue;
            for (int64_t x = group; x < groupEnd; ++x) {
                const uint8_t* pixel = bitmapRow + 3 * x;
                const int brightness = (pixel[0] + pixel[1] + pixel[2]) * 100 / 765;
                if (brightness == 0) continue;
                paint(target, row, x, brightness);
                painted = true;
            }
        }
        if (painted) {
            target.firstPainted = std::min(target.firstPainted, std::max(row - reach, int64_t{0}));
            target.lastPainted =
                std::max(target.lastPainted, std::min(row + reach, target.height - 1));
        }
    }
}

// The outline of a wide width through a grid around the drawn pixels.
// False, with nothing painted, when no grid can be made.
bool PaintSpreadOutline(CanvasTarget& target, const uint8_t* bits, const ScanWindow& window,
                        int64_t canvasRowOfTop) {
    const int64_t u = target.outlineWidth;
    // Drawn pixels further than u above or below the canvas reach nothing.
    const int64_t firstRow = std::max<int64_t>(canvasRowOfTop - window.lastRow, -u);
    const int64_t lastRow =
        std::min<int64_t>(canvasRowOfTop - window.firstRow, target.height - 1 + u);
    if (firstRow > lastRow || window.firstColumn > window.lastColumn) return true;
    OutlineGrid grid;
    if (!grid.Reserve(firstRow, lastRow, window.firstColumn, window.lastColumn, u, target.width,
                      target.height)) {
        return false;
    }
    PaintPass(target, bits, window, canvasRowOfTop, u,
              [&grid](CanvasTarget&, int64_t row, int64_t column, int brightness) {
                  grid.SetDrawn(row, column, brightness);
              });
    grid.Paint([&target](int64_t row, int64_t column, int coverage) {
        PaintOutlinePixel(PixelAt(target, row, column), target.outline, coverage);
    });
    return true;
}

ScanWindow ClipToCanvas(const ScanWindow& window, int32_t width, int32_t height) {
    return ScanWindow{std::max(window.firstColumn, 0), std::min(window.lastColumn, width - 1),
                      std::max(window.firstRow, 0), std::min(window.lastRow, height - 1)};
}

ScanWindow Intersect(const ScanWindow& a, const ScanWindow& b) {
    return ScanWindow{std::max(a.firstColumn, b.firstColumn), std::min(a.lastColumn, b.lastColumn),
                      std::max(a.firstRow, b.firstRow), std::min(a.lastRow, b.lastRow)};
}

}  // namespace

int64_t BitmapRowLength(int64_t width) { return (width * 24 + 31) / 32 * 4; }

void PaintCanvas(RenderState* renderState, const uint8_t* bits, const ScanWindow& window,
                 int64_t canvasRowOfTop, const std::vector<ColourBox>& colourBoxes) {
    if (!renderState->canvas || !bits) return;
    const ScanWindow clipped =
        ClipToCanvas(window, renderState->canvasWidth, renderState->canvasHeight);
    CanvasTarget target{};
    target.pixels = renderState->canvas;
    target.width = renderState->canvasWidth;
    target.height = renderState->canvasHeight;
    target.text = Drawable(renderState->textColour);
    target.outline = Drawable(renderState->outlineColour);
    target.outlineWidth = renderState->outlineWidth;
    target.firstPainted = target.height;
    target.lastPainted = -1;
    if (target.outlineWidth <= 0) {
        PaintPass(target, bits, clipped, canvasRowOfTop, 0, PaintPlain);
    } else {
        const bool spread = target.outlineWidth > kMaxTabulatedOutline &&
                            PaintSpreadOutline(target, bits, clipped, canvasRowOfTop);
        if (!spread) {
            TabulateOffsets(target);
            PaintPass(target, bits, clipped, canvasRowOfTop, target.outlineWidth, PaintOutline);
        }
        PaintPass(target, bits, clipped, canvasRowOfTop, 0, PaintFill);
    }
    for (const ColourBox& box : colourBoxes) {
        target.text = Drawable(box.colour);
        for (int32_t row = box.window.firstRow; row <= box.window.lastRow; ++row) {
            const auto shift =
                static_cast<int32_t>(std::lround(box.slant * (box.baselineRow - row)));
            const ScanWindow leaning{box.window.firstColumn + shift, box.window.lastColumn + shift,
                                     row, row};
            const ScanWindow inside = Intersect(clipped, leaning);
            if (inside.firstColumn > inside.lastColumn || inside.firstRow > inside.lastRow)
                continue;
            PaintPass(target, bits, inside, canvasRowOfTop, 0,
                      target.outlineWidth <= 0 ? PaintPlain : PaintFill);
        }
    }
    if (target.firstPainted > target.lastPainted) return;
    if (renderState->paintedFirstRow <= renderState->paintedLastRow) {
        target.firstPainted = std::min<int64_t>(target.firstPainted, renderState->paintedFirstRow);
        target.lastPainted = std::max<int64_t>(target.lastPainted, renderState->paintedLastRow);
    }
    renderState->paintedFirstRow = static_cast<int32_t>(target.firstPainted);
    renderState->paintedLastRow = static_cast<int32_t>(target.lastPainted);
}
