#include "render/outline_grid.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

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

// Up to this many steps the outline grows one unit of distance at a time,
// each step visiting only the cells reached so far. Wider outlines take the
// distance transforms, whose cost does not grow with the width.
constexpr int64_t kMostGrowingSteps = 64;

// dist = the city-block distance of every cell to the nearest cell whose
// brightness is at least `level` (`far` where there is none), in two
// passes: from the top left and from the bottom right. Exact for this
// metric, as no cell blocks the way. The cells of the first and the last
// row start from `topStart` and `bottomStart` (one per column, null for
// none): the distance of drawn pixels beyond them.
void DistanceTransform(const uint8_t* brightness, int32_t* dist, int64_t rows, int64_t stride,
                       int level, int32_t far, const int32_t* topStart,
                       const int32_t* bottomStart) {
    for (int64_t i = 0; i < rows * stride; ++i) dist[i] = brightness[i] >= level ? 0 : far;
    for (int64_t c = 0; c < stride; ++c) {
        if (topStart) dist[c] = std::min(dist[c], topStart[c]);
        if (bottomStart)
            dist[(rows - 1) * stride + c] = std::min(dist[(rows - 1) * stride + c], bottomStart[c]);
    }
    for (int64_t row = 0; row < rows; ++row) {
        for (int64_t c = 0; c < stride; ++c) {
            const int64_t i = row * stride + c;
            int32_t d = dist[i];
            if (row > 0) d = std::min(d, dist[i - stride] + 1);
            if (c > 0) d = std::min(d, dist[i - 1] + 1);
            dist[i] = d;
        }
    }
    for (int64_t row = rows - 1; row >= 0; --row) {
        for (int64_t c = stride - 1; c >= 0; --c) {
            const int64_t i = row * stride + c;
            int32_t d = dist[i];
            if (row < rows - 1) d = std::min(d, dist[i + stride] + 1);
            if (c < stride - 1) d = std::min(d, dist[i + 1] + 1);
            dist[i] = d;
        }
    }
}

}  // namespace

bool OutlineGrid::Reserve(int64_t firstRow, int64_t lastRow, int64_t firstColumn,
                          int64_t lastColumn, int64_t outlineWidth, int64_t width, int64_t height) {
    const int64_t u = outlineWidth;
    wide_ = u > kMostGrowingSteps;
    // The canvas cells the drawn pixels reach, and the drawn pixels: every
    // path of the spreading between them stays inside. Wide outlines keep
    // only the canvas rows; drawn pixels above or below them count by their
    // distance from the border rows (SetDrawn).
    const int64_t reachedTop = std::max(firstRow - u, int64_t{0});
    const int64_t reachedBottom = std::min(lastRow + u, height - 1);
    const int64_t top = wide_ ? reachedTop : std::min(firstRow, reachedTop);
    const int64_t bottom = wide_ ? reachedBottom : std::max(lastRow, reachedBottom);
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
    beyondTop_.clear();
    beyondBottom_.clear();
    try {
        const size_t perLevel = static_cast<size_t>(stride_) * 256;
        if (wide_ && firstRow < top) beyondTop_.assign(perLevel, kNoPixel);
        if (wide_ && lastRow > bottom) beyondBottom_.assign(perLevel, kNoPixel);
    } catch (const std::bad_alloc&) {
        return false;
    }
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
    if (wide_) {
        SpreadByDistance();
        return;
    }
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

void OutlineGrid::SetBeyond(std::vector<int32_t>& beyond, int64_t distance, int64_t column,
                            int brightness) {
    const size_t at =
        static_cast<size_t>(column - firstColumn_ + 1) * 256 + static_cast<size_t>(brightness);
    beyond[at] = std::min<int32_t>(beyond[at], static_cast<int32_t>(distance));
}

// The same result as growing step by step, for wide outlines: for every
// brightness b present, the distance of each cell to the nearest drawn pixel
// of at least b says at which fade b reaches it. The maximum within distance
// d is the greatest b whose distance is at most d, so each cell's coverage
// is the greatest b * fade(u, distance) / 100, and the outline's shape (the
// diamond of radius u - 1 grown by the 3 x 3 square) is the cells where some
// b lies within u - 1 of a neighbour. The cost is a few passes over the grid
// for each brightness, whatever the width.
void OutlineGrid::SpreadByDistance() {
    const int64_t u = outlineWidth_;
    const int64_t rows = rows_ + 2;
    const int64_t cells = rows * stride_;
    const auto far = static_cast<int32_t>(std::min<int64_t>(u + 2, kNoPixel - 1));
    std::unique_ptr<int32_t[]> dist(new (std::nothrow) int32_t[static_cast<size_t>(cells)]);
    std::unique_ptr<int32_t[]> topStart(new (std::nothrow) int32_t[static_cast<size_t>(stride_)]);
    std::unique_ptr<int32_t[]> bottomStart(new (std::nothrow)
                                               int32_t[static_cast<size_t>(stride_)]);
    if (!dist || !topStart || !bottomStart) return;
    std::fill(topStart.get(), topStart.get() + stride_, far);
    std::fill(bottomStart.get(), bottomStart.get() + stride_, far);
    bool present[256] = {};
    for (int64_t i = 0; i < cells; ++i) present[source_[i]] = true;
    const auto note = [&](const std::vector<int32_t>& beyond) {
        for (size_t i = 0; i < beyond.size(); ++i) present[i % 256] |= beyond[i] != kNoPixel;
    };
    note(beyondTop_);
    note(beyondBottom_);
    // The greatest brightness within u - 1 of the cell, for the shape.
    uint8_t* withinShape = spread_.get();
    // From the brightest down, so that the starts beyond the rows gather the
    // pixels of at least each brightness, and the first brightness within the
    // shape is the greatest.
    for (int level = 255; level >= 1; --level) {
        for (int64_t c = 0; c < stride_; ++c) {
            const size_t at = static_cast<size_t>(c) * 256 + static_cast<size_t>(level);
            if (!beyondTop_.empty()) topStart[c] = std::min(topStart[c], beyondTop_[at]);
            if (!beyondBottom_.empty())
                bottomStart[c] = std::min(bottomStart[c], beyondBottom_[at]);
        }
        if (!present[level]) continue;
        DistanceTransform(source_.get(), dist.get(), rows, stride_, level, far,
                          beyondTop_.empty() ? nullptr : topStart.get(),
                          beyondBottom_.empty() ? nullptr : bottomStart.get());
        const auto brightness = static_cast<uint16_t>(level);
        for (int64_t i = 0; i < cells; ++i) {
            const int64_t d = dist[i];
            if (d <= u - 1 && withinShape[i] == 0) withinShape[i] = static_cast<uint8_t>(level);
            if (d > u) continue;
            const auto fade = static_cast<uint16_t>(OutlineFade(u, std::max<int64_t>(d, 1)));
            const auto scaled =
                static_cast<uint8_t>(static_cast<uint16_t>(brightness * fade) / 100);
            coverage_[i] = std::max(coverage_[i], scaled);
        }
    }
    GrowBySquare(withinShape, scratch_.get(), reach_.get(), stride_, Area{1, rows_, 1, columns_});
    RaiseCoverage(reach_.get(), coverage_.get(), cells, OutlineFade(u, u + 1));
}
