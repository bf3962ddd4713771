#pragma once
// The outline of wide outline widths, computed as a growing maximum: the
// drawn pixels' brightness spreads over the cells around them one unit of
// distance at a time, so the cost grows with the width, not its square.

#include <cstdint>
#include <memory>
#include <vector>

// The percentage of a drawn pixel's brightness that the outline keeps at
// `distance` (1 to outlineWidth + 1): from 100 down to 80.
inline int64_t OutlineFade(int64_t outlineWidth, int64_t distance) {
    return 80 + (20 * (outlineWidth - distance) + 20) / outlineWidth;
}

// Cells of the canvas (rows counted as canvas rows, columns as canvas
// columns) around drawn pixels. A cell at offset (j, k) from a drawn pixel
// of brightness F, with |j| <= u, |k| <= u and 1 <= |j| + |k| <= u + 1, is
// touched and gets the coverage F * OutlineFade(u, |j| + |k|) / 100; where
// several drawn pixels reach a cell, it gets the greatest.
class OutlineGrid {
  public:
    // Makes the cells for drawn pixels in canvas rows firstRow..lastRow and
    // columns firstColumn..lastColumn (the rows may lie off the canvas, up
    // to u away), on a canvas of width x height. False when the grid would
    // be too large or memory is short.
    bool Reserve(int64_t firstRow, int64_t lastRow, int64_t firstColumn, int64_t lastColumn,
                 int64_t outlineWidth, int64_t width, int64_t height);

    // A drawn pixel inside the rows and columns given to Reserve.
    void SetDrawn(int64_t row, int64_t column, int brightness) {
        if (row < firstRow_) {
            SetBeyond(beyondTop_, firstRow_ - 1 - row, column, brightness);
        } else if (row >= firstRow_ + rows_) {
            SetBeyond(beyondBottom_, row - (firstRow_ + rows_), column, brightness);
        } else {
            source_[Index(row, column)] = static_cast<uint8_t>(brightness);
        }
    }

    // Spreads the drawn pixels; then calls paint(row, column, coverage) for
    // every touched cell on the canvas.
    template <typename Painter>
    void Paint(Painter paint);

  private:
    // Cells in buffer coordinates, inclusive.
    struct Area {
        int64_t firstRow, lastRow, firstColumn, lastColumn;
    };

    // The buffers have a border of one empty cell on every side, so that
    // every cell inside has four neighbours.
    size_t Index(int64_t row, int64_t column) const {
        return static_cast<size_t>((row - firstRow_ + 1) * stride_ + (column - firstColumn_ + 1));
    }
    // The drawn pixels' cells grown by `distance`, within the border.
    Area Reached(int64_t distance) const;
    void Spread();
    void SpreadByDistance();
    // Notes a drawn pixel `distance` rows beyond the border row it lies past.
    void SetBeyond(std::vector<int32_t>& beyond, int64_t distance, int64_t column, int brightness);

    static constexpr int32_t kNoPixel = INT32_MAX;

    int64_t outlineWidth_ = 0;
    int64_t canvasHeight_ = 0;
    int64_t firstRow_ = 0;  // canvas row and column of the first cell inside
    int64_t firstColumn_ = 0;
    int64_t rows_ = 0;  // cells inside the border
    int64_t columns_ = 0;
    int64_t stride_ = 0;
    Area drawn_{};
    // The drawn brightness, then the maximum within the distance reached.
    std::unique_ptr<uint8_t[]> source_;
    std::unique_ptr<uint8_t[]> spread_;
    std::unique_ptr<uint8_t[]> scratch_;
    // The maximum over the whole outline shape: above 0 where touched.
    std::unique_ptr<uint8_t[]> reach_;
    std::unique_ptr<uint8_t[]> coverage_;
    // Wide outlines: the grid holds the canvas rows reached only, and drawn
    // pixels above or below them are kept, per column and brightness, as the
    // least distance from the border row on their side.
    bool wide_ = false;
    std::vector<int32_t> beyondTop_;
    std::vector<int32_t> beyondBottom_;
};

template <typename Painter>
void OutlineGrid::Paint(Painter paint) {
    Spread();
    const int64_t firstRow = firstRow_ < 0 ? 0 : firstRow_;
    const int64_t endRow = firstRow_ + rows_ < canvasHeight_ ? firstRow_ + rows_ : canvasHeight_;
    for (int64_t row = firstRow; row < endRow; ++row) {
        const size_t start = Index(row, firstColumn_);
        for (int64_t column = 0; column < columns_; ++column) {
            if (reach_[start + column] != 0) {
                paint(row, firstColumn_ + column, coverage_[start + column]);
            }
        }
    }
}
