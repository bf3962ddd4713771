#include "render/outline_grid.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Larger grids (absurd widths) are left to the pixel-by-pixel outline.
constexpr int64_t kMaxCells = int64_t{1} << 24;

std::unique_ptr<uint8_t[]> ZeroedCells(int64_t cells) {
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[static_cast<size_t>(cells)]());
}

// The cells of `area` in `to` = the maximum of the cell and its four
// neighbours in `from`. The buffers never overlap (restrict), which lets the
// compiler vectorise.
template <typename Area>
void GrowByCross(const uint8_t* __restrict from, uint8_t* __restrict to, int64_t stride,
                 const Area& area) {
    for (int64_t row = area.firstRow; row <= area.lastRow; ++row) {
        const uint8_t* __restrict above = from + (row - 1) * stride;
        const uint8_t* __restrict source = from + row * stride;
        const uint8_t* __restrict below = from + (row + 1) * stride;
        uint8_t* __restrict target = to + row * stride;
        for (int64_t c = area.firstColumn; c <= area.lastColumn; ++c) {
            const uint8_t across = std::max(source[c], std::max(source[c - 1], source[c + 1]));
            target[c] = std::max(across, std::max(above[c], below[c]));
        }
    }
}

// The cells of `area` in `to` = the maximum over the 3 x 3 square around
// the cell in `from`; `scratch` takes the maxima of each column's three.
template <typename Area>
void GrowBySquare(const uint8_t* __restrict from, uint8_t* __restrict scratch,
                  uint8_t* __restrict to, int64_t stride, const Area& area) {
    for (int64_t row = area.firstRow; row <= area.lastRow; ++row) {
        const uint8_t* __restrict above = from + (row - 1) * stride;
        const uint8_t* __restrict source = from + row * stride;
        const uint8_t* __restrict below = from + (row + 1) * stride;
        uint8_t* __restrict target = scratch + row * stride;
        for (int64_t c = area.firstColumn - 1; c <= area.lastColumn + 1; ++c) {
            target[c] = std::max(source[c], std::max(above[c], below[c]));
        }
    }
    for (int64_t row = area.firstRow; row <= area.lastRow; ++row) {
        const uint8_t* __restrict source = scratch + row * stride;
        uint8_t* __restrict target = to + row * stride;
        for (int64_t c = area.firstColumn; c <= area.lastColumn; ++c) {
            target[c] = std::max(source[c], std::max(source[c - 1], source[c + 1]));
        }
    }
}

// coverage = max(coverage, reached * fade / 100) cell by cell; the product
// of a brightness and a fade (both at most 100) fits 16 bits.
void RaiseCoverage(const uint8_t* __restrict reached, uint8_t* __restrict coverage, int64_t cells,
                   int64_t fade) {
    const auto factor = static_cast<uint16_t>(fade);
    for (int64_t i = 0; i < cells; ++i) {
        const auto scaled = static_cast<uint8_t>(static_cast<uint16_t>(reached[i] * factor) / 100);
        coverage[i] = std::max(coverage[i], scaled);
    }
}

}  // namespace

bool OutlineGrid::Reserve(int64_t firstRow, int64_t lastRow, int64_t firstColumn,
                          int64_t lastColumn, int64_t outlineWidth, int64_t width, int64_t height) {
    const int64_t u = outlineWidth;
    // The canvas cells the drawn pixels reach, and the drawn pixels: every
    // path of the spreading between them stays inside.
    const int64_t top = std::min(firstRow, std::max(firstRow - u, int64_t{0}));
    const int64_t bottom = std::max(lastRow, std::min(lastRow + u, height - 1));
    const int64_t left = std::max(firstColumn - u, int64_t{0});
    const int64_t right = std::min(lastColumn + u, width - 1);
    if (u <= 0 || top > bottom || left > right) return false;
    const int64_t rows = bottom - top + 1;
    const int64_t columns = right - left + 1;
    if (rows > kMaxCells / columns) return false;
    outlineWidth_ = u;
    canvasHeight_ = height;
    firstRow_ = top;
    firstColumn_ = left;
    rows_ = rows;
    columns_ = columns;
    stride_ = columns + 2;
    drawn_ =
        Area{firstRow - top + 1, lastRow - top + 1, firstColumn - left + 1, lastColumn - left + 1};
    const int64_t cells = (rows + 2) * stride_;
    source_ = ZeroedCells(cells);
    spread_ = ZeroedCells(cells);
    scratch_ = ZeroedCells(cells);
    reach_ = ZeroedCells(cells);
    coverage_ = ZeroedCells(cells);
    return source_ && spread_ && scratch_ && reach_ && coverage_;
}

OutlineGrid::Area OutlineGrid::Reached(int64_t distance) const {
    return Area{std::max(drawn_.firstRow - distance, int64_t{1}),
                std::min(drawn_.lastRow + distance, rows_),
                std::max(drawn_.firstColumn - distance, int64_t{1}),
                std::min(drawn_.lastColumn + distance, columns_)};
}

// After d steps of growing by the cross, a cell holds the maximum within
// distance d; only the cells that distance reaches are visited. The fade
// drops at most 21 times as the distance grows, so the coverage is raised
// only where it drops. The outline's shape, the diamond of radius u + 1 cut
// to the square of side 2u + 1, is the diamond of radius u - 1 grown by the
// 3 x 3 square.
void OutlineGrid::Spread() {
    const int64_t u = outlineWidth_;
    // Beyond the grid's diameter nothing grows any more.
    const int64_t steps = std::min(u, rows_ + columns_);
    uint8_t* current = source_.get();
    uint8_t* next = spread_.get();
    bool reachDone = false;
    for (int64_t d = 1; d <= steps; ++d) {
        const Area area = Reached(d);
        if (d == u) {
            GrowBySquare(current, scratch_.get(), reach_.get(), stride_, area);
            reachDone = true;
        }
        GrowByCross(current, next, stride_, area);
        std::swap(current, next);
        const int64_t fade = OutlineFade(u, d);
        if (d == steps || OutlineFade(u, d + 1) < fade) {
            const size_t first = static_cast<size_t>(area.firstRow * stride_);
            RaiseCoverage(current + first, coverage_.get() + first,
                          (area.lastRow - area.firstRow + 1) * stride_, fade);
        }
    }
    const int64_t cells = (rows_ + 2) * stride_;
    if (!reachDone) std::memcpy(reach_.get(), current, static_cast<size_t>(cells));
    RaiseCoverage(reach_.get(), coverage_.get(), cells, OutlineFade(u, u + 1));
}
