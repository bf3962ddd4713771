// The box behind each line of plain text: where the boxes lie, and what
// they do to a frame, opaque and translucent.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/compositor.h"
#include "render/render_state.h"
#include "render/text_raster.h"
#include "render_fixtures.h"

using rendertest::CanvasInk;
using rendertest::InkBox;
using rendertest::MakeTextState;
using rendertest::StatePtr;
using rendertest::YuvFrame;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

StatePtr BoxedState(int boxOpacity, int opacity = 100) {
    StatePtr state = MakeTextState(kWidth, kHeight, 16, 2, 190);
    state->boxColour = RgbColour{16, 16, 16};
    state->boxOpacity = boxOpacity;
    state->opacity = opacity;
    EXPECT_TRUE(EnsureSurface(state.get()));
    return state;
}

std::vector<SubtitleImage> Boxes(const RenderState& state) {
    std::vector<SubtitleImage> images = TextImages(state);
    if (!images.empty()) images.pop_back();  // the canvas, always last
    return images;
}

// One box per drawn line, each around its line's ink with room to spare,
// one below the other without overlapping; the canvas comes after them.
TEST(LineBox, EachLineGetsAPaddedBoxOfItsOwn) {
    const struct {
        const char* text;
        size_t boxes;
    } cases[] = {
        {"one line", 1},
        {"two\nlines", 2},
        {"a line long enough to wrap within this narrow frame, twice over", 3},
        {"\n\nempty lines take no box\n", 1},
        {"   ", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        StatePtr state = BoxedState(255);
        RedrawText(state.get(), c.text, false);
        const std::vector<SubtitleImage> boxes = Boxes(*state);
        ASSERT_EQ(boxes.size(), c.boxes);
        if (boxes.empty()) continue;
        const InkBox ink = CanvasInk(*state);
        int top = kHeight, bottom = 0, left = kWidth, right = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const SubtitleImage& box = boxes[i];
            EXPECT_EQ(box.kind, SubtitleImageKind::kAlphaMask);
            EXPECT_EQ(box.opacity, 255);
            if (i > 0) {
                EXPECT_GE(box.y, boxes[i - 1].y + boxes[i - 1].height) << i;
            }
            top = std::min(top, box.y);
            bottom = std::max(bottom, box.y + box.height - 1);
            left = std::min(left, box.x);
            right = std::max(right, box.x + box.width - 1);
        }
        EXPECT_LT(top, ink.firstRow);
        EXPECT_GE(bottom, ink.lastRow);
        EXPECT_LT(left, ink.firstColumn);
        EXPECT_GT(right, ink.lastColumn);
        EXPECT_GE(bottom - top, ink.lastRow - ink.firstRow);
    }
    StatePtr none = BoxedState(0);
    RedrawText(none.get(), "no box asked for", false);
    EXPECT_TRUE(Boxes(*none).empty());
}

// The frame under a box takes its colour, opaque or mixed with the frame;
// outside the boxes it keeps its bytes. The overall opacity fades the box
// with the text.
TEST(LineBox, BoxesDarkenTheFrameBehindTheText) {
    const struct {
        int boxOpacity;
        int opacity;
        int lumaLow, lumaHigh;  // of the box beside the text
    } cases[] = {
        {255, 100, 16, 30},
        {128, 100, 90, 120},
        {255, 50, 90, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.boxOpacity) + " at " + std::to_string(c.opacity));
        StatePtr state = BoxedState(c.boxOpacity, c.opacity);
        YuvFrame frame(kWidth, kHeight, 200);
        ASSERT_TRUE(rendertest::RenderText(state.get(), frame.planes, frame.lineSizes, "two\nlines",
                                           false));
        const std::vector<SubtitleImage> boxes = Boxes(*state);
        ASSERT_EQ(boxes.size(), 2u);
        for (const SubtitleImage& box : boxes) {
            // A pixel inside the box's padding, left of the text.
            const int luma = frame.Luma(box.x + 1, box.y + box.height / 2);
            EXPECT_GE(luma, c.lumaLow);
            EXPECT_LE(luma, c.lumaHigh);
        }
        // Where two boxes meet, the colour is the same: they do not overlap.
        const int meet = boxes[1].y;
        const int x = std::max(boxes[0].x, boxes[1].x) + 1;
        EXPECT_NEAR(frame.Luma(x, meet), frame.Luma(x, meet - 1), 2);
        EXPECT_EQ(frame.Luma(0, 0), 200);
        EXPECT_EQ(frame.Luma(boxes[0].x - 1, boxes[0].y), 200);
    }
}

}  // namespace
