#include "render/text_canvas.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "render/render_state.h"
#include "render_fixtures.h"

using rendertest::CanvasAtFrameRow;
using rendertest::CanvasPixel;
using rendertest::HandBitmap;
using rendertest::StatePtr;

namespace {

constexpr int kSize = 15;

// A canvas of kSize x kSize whose bitmap rows map onto the same frame rows.
struct CanvasFixture {
    explicit CanvasFixture(int outlineWidth, int width = kSize, int height = kSize)
        : state(CreateRenderState(width, height)), bitmap(width, height) {
        state->outlineWidth = outlineWidth;
        state->textColour = RgbColour{200, 100, 50};
        state->outlineColour = RgbColour{10, 20, 30};
    }
    // Canvas row canvasHeight - 1 - y is frame row y.
    void Paint() { Paint(state->canvasHeight - 1); }
    void Paint(int64_t canvasRowOfTop) {
        const ScanWindow all{0, state->canvasWidth - 1, 0, state->canvasHeight - 1};
        PaintCanvas(state.get(), bitmap.bytes.data(), all, canvasRowOfTop);
    }
    CanvasPixel At(int x, int y) const { return CanvasAtFrameRow(*state, x, y); }
    StatePtr state;
    HandBitmap bitmap;
};

}  // namespace

TEST(PaintCanvas, WithoutOutlineCoverageIsTheBrightness) {
    CanvasFixture canvas(0);
    canvas.bitmap.Set(3, 4, 255);
    canvas.bitmap.Set(5, 4, 128);  // (128 * 3) * 100 / 765 = 50
    canvas.bitmap.Set(6, 4, 2);    // 6 * 100 / 765 = 0: not drawn
    canvas.Paint();
    const CanvasPixel full = canvas.At(3, 4);
    EXPECT_EQ(full.blue, 50);
    EXPECT_EQ(full.green, 100);
    EXPECT_EQ(full.red, 200);
    EXPECT_EQ(full.coverage, 100);
    EXPECT_EQ(canvas.At(5, 4).coverage, 50);
    EXPECT_TRUE(canvas.At(6, 4).Empty());
    EXPECT_TRUE(canvas.At(4, 4).Empty());
    EXPECT_EQ(canvas.state->paintedFirstRow, kSize - 1 - 4);
    EXPECT_EQ(canvas.state->paintedLastRow, kSize - 1 - 4);
}

// A single white pixel with outline width 2: coverage 100, 90, 80 at
// distances 1, 2, 3 inside the 5 x 5 square, nothing beyond it.
TEST(PaintCanvas, OutlineFadesWithDistanceInsideTheSquare) {
    CanvasFixture canvas(2);
    const int cx = 7, cy = 7;
    canvas.bitmap.Set(cx, cy, 255);
    canvas.Paint();
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const int j = std::abs(y - cy), k = std::abs(x - cx);
            const CanvasPixel p = canvas.At(x, y);
            if (j == 0 && k == 0) continue;
            if (j > 2 || k > 2 || j + k > 3) {
                EXPECT_TRUE(p.Empty()) << x << "," << y;
                continue;
            }
            const int expected[] = {0, 100, 90, 80};
            EXPECT_EQ(p.coverage, expected[j + k]) << x << "," << y;
            EXPECT_EQ(p.blue, 30);
            EXPECT_EQ(p.green, 20);
            EXPECT_EQ(p.red, 10);
        }
    }
    const CanvasPixel centre = canvas.At(cx, cy);
    EXPECT_EQ(centre.coverage, 100);
    EXPECT_EQ(centre.red, 200);  // full brightness: the text colour
}

TEST(PaintCanvas, OutlineKeepsTheHighestCoverageOfNeighbouringPixels) {
    CanvasFixture canvas(2);
    canvas.bitmap.Set(5, 7, 255);
    canvas.bitmap.Set(9, 7, 128);  // brightness 50
    canvas.Paint();
    // (7, 7) is at distance 2 from both: max(100 * 90 / 100, 50 * 90 / 100).
    EXPECT_EQ(canvas.At(7, 7).coverage, 90);
    // (10, 7) only sees the dim pixel at distance 1.
    EXPECT_EQ(canvas.At(10, 7).coverage, 50);
}

// Anti-aliased edge pixels mix outline and text colour by brightness.
TEST(PaintCanvas, FillMixesOutlineAndTextColourByBrightness) {
    CanvasFixture canvas(1);
    canvas.bitmap.Set(7, 7, 128);  // brightness 50
    canvas.Paint();
    const CanvasPixel p = canvas.At(7, 7);
    EXPECT_EQ(p.coverage, 100);
    EXPECT_EQ(p.red, (10 * 100 - 50 * (10 - 200)) / 100);    // 105
    EXPECT_EQ(p.green, (20 * 100 - 50 * (20 - 100)) / 100);  // 60
    EXPECT_EQ(p.blue, (30 * 100 - 50 * (30 - 50)) / 100);    // 40
}

TEST(PaintCanvas, BlackIsDrawnAsOneOneOne) {
    for (int outline : {0, 1}) {
        CanvasFixture canvas(outline);
        canvas.state->textColour = RgbColour{0, 0, 0};
        canvas.state->outlineColour = RgbColour{0, 0, 0};
        canvas.bitmap.Set(7, 7, 255);
        canvas.Paint();
        const CanvasPixel text = canvas.At(7, 7);
        EXPECT_EQ(text.blue, 1);
        EXPECT_EQ(text.green, 1);
        EXPECT_EQ(text.red, 1);
        if (outline > 0) {
            const CanvasPixel edge = canvas.At(8, 7);
            EXPECT_EQ(edge.red, 1);
            EXPECT_EQ(edge.coverage, 100);
        }
    }
}

// Outline offsets that would cross the left or right edge are dropped
// rather than wrapping onto the neighbouring row at the far side.
TEST(PaintCanvas, OutlineDoesNotWrapAroundTheSideEdges) {
    CanvasFixture canvas(2);
    canvas.bitmap.Set(0, 7, 255);
    canvas.bitmap.Set(kSize - 1, 3, 255);
    canvas.Paint();
    for (int y = 0; y < kSize; ++y) {
        for (int x = 3; x <= kSize - 4; ++x) {
            EXPECT_TRUE(canvas.At(x, y).Empty()) << x << "," << y;
        }
    }
    EXPECT_EQ(canvas.At(2, 7).coverage, 90);
    EXPECT_EQ(canvas.At(1, 8).coverage, 90);
    EXPECT_EQ(canvas.At(kSize - 3, 3).coverage, 90);
}

// Places above or below the canvas are skipped; outline pixels that reach
// into the canvas from a place outside it are kept.
TEST(PaintCanvas, RowsOutsideTheCanvasAreSkipped) {
    CanvasFixture canvas(2);
    canvas.bitmap.Set(7, 0, 255);
    canvas.bitmap.Set(7, kSize - 1, 255);
    canvas.Paint(kSize);                       // frame row = bitmap row - 1
    EXPECT_EQ(canvas.At(7, 0).coverage, 100);  // outline below the top pixel
    EXPECT_EQ(canvas.At(7, 1).coverage, 90);
    EXPECT_EQ(canvas.At(7, kSize - 2).red, 200);  // the bottom pixel itself

    CanvasFixture far(2);
    far.bitmap.Set(7, 7, 255);
    for (int64_t rowOfTop : {int64_t{-1000}, int64_t{1} << 40, -(int64_t{1} << 40)}) {
        far.Paint(rowOfTop);
        EXPECT_EQ(far.state->paintedFirstRow, 0);
        EXPECT_EQ(far.state->paintedLastRow, -1);
    }
}

// The scan window is clipped to the canvas, and only pixels inside it count.
TEST(PaintCanvas, OnlyTheScanWindowIsRead) {
    CanvasFixture canvas(0);
    canvas.bitmap.Set(1, 1, 255);
    canvas.bitmap.Set(10, 10, 255);
    PaintCanvas(canvas.state.get(), canvas.bitmap.bytes.data(), ScanWindow{5, 1000, -50, 1000},
                kSize - 1);
    EXPECT_TRUE(canvas.At(1, 1).Empty());
    EXPECT_EQ(canvas.At(10, 10).coverage, 100);
    PaintCanvas(canvas.state.get(), canvas.bitmap.bytes.data(),
                ScanWindow{INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX}, kSize - 1);
    EXPECT_EQ(canvas.At(1, 1).coverage, 100);
}

TEST(PaintCanvas, HugeOutlineWidthsStayOnTheCanvas) {
    for (int outline : {kSize, 1000, INT32_MAX}) {
        CanvasFixture canvas(outline, 9, 5);
        canvas.bitmap.Set(4, 2, 255);
        canvas.bitmap.Set(0, 0, 255);
        canvas.Paint();
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 9; ++x) EXPECT_FALSE(canvas.At(x, y).Empty()) << outline;
        }
    }
}

TEST(BitmapRowLength, RoundsThreeBytesPerPixelUpToFour) {
    EXPECT_EQ(BitmapRowLength(1), 4);
    EXPECT_EQ(BitmapRowLength(4), 12);
    EXPECT_EQ(BitmapRowLength(5), 16);
    EXPECT_EQ(BitmapRowLength(1920), 5760);
}
