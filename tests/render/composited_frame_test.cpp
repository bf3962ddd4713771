#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render/compositor.h"
#include "render_fixtures.h"

using rendertest::MakeTextState;
using rendertest::StatePtr;
using rendertest::YuvFrame;

namespace {

struct LumaCount {
    int bright = 0;
    int dark = 0;
    int brightLeft = 0;
    int brightRight = 0;
};

LumaCount CountRows(const YuvFrame& frame, int firstRow, int lastRow) {
    LumaCount count;
    for (int y = firstRow; y <= lastRow; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const int luma = frame.Luma(x, y);
            if (luma > 200) {
                ++count.bright;
                (x < frame.width / 2 ? count.brightLeft : count.brightRight)++;
            }
            if (luma < 50) ++count.dark;
        }
    }
    return count;
}

}  // namespace

// White text with a black outline burnt into a grey frame near its bottom,
// centred; the rest of the frame stays grey.
TEST(CompositedFrame, WhiteOutlinedTextNearTheBottom) {
    const struct {
        const char* name;
        int width, height;
        const void* text;
        bool isWide;
        bool inkInsideLineBox;  // glyphs from a fallback face may reach below it
    } cases[] = {
        {"latin_720p", 1280, 720, "Subtitles burnt in,\nline two", false, true},
        {"mixed_scripts_480p", 854, 480, u"Привет — שלום — こんにちは", true, false},
    };
    for (const auto& c : cases) {
        StatePtr state = MakeTextState(c.width, c.height, 30, 3, c.height - 30);
        YuvFrame frame(c.width, c.height, 128);
        ASSERT_EQ(
            rendertest::RenderText(state.get(), frame.planes, frame.lineSizes, c.text, c.isWide),
            1);
        rendertest::DumpFramePng(frame, std::string("composited_") + c.name);

        const LumaCount text = CountRows(frame, c.height * 2 / 3, c.height - 1);
        EXPECT_GT(text.bright, 500) << c.name;
        EXPECT_GT(text.dark, 500) << c.name;
        EXPECT_NEAR(text.brightLeft, text.brightRight, (text.bright) / 3) << c.name;
        const LumaCount above = CountRows(frame, 0, c.height / 2);
        EXPECT_EQ(above.bright + above.dark, 0) << c.name;
        if (!c.inkInsideLineBox) continue;
        // The last line's box ends on row textBottom - 3 - 2; its ink and the
        // outline of 3 around it leave the rows from textBottom - 2 untouched.
        for (int y = c.height - 30 - 2; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) ASSERT_NEAR(frame.Luma(x, y), 128, 3) << c.name;
        }
    }
}

// Half opacity puts the text between frame and text colour.
TEST(CompositedFrame, HalfOpacityHalvesTheText) {
    StatePtr state = MakeTextState(640, 360, 30, 0, 330);
    state->opacity = 50;
    YuvFrame frame(640, 360, 16);
    rendertest::RenderText(state.get(), frame.planes, frame.lineSizes, "HHHH", false);
    rendertest::DumpFramePng(frame, "composited_half_opacity");
    int brightest = 0;
    for (int y = 240; y < 360; ++y) {
        for (int x = 0; x < 640; ++x) brightest = std::max<int>(brightest, frame.Luma(x, y));
    }
    EXPECT_GT(brightest, 110);
    EXPECT_LT(brightest, 150);
}

// A frame that cannot be composited (here a chroma plane is missing) is
// reported as such and left as it came, as is one for an unusable state.
TEST(CompositedFrame, AFailureIsReportedAndLeavesTheFrame) {
    StatePtr state = MakeTextState(320, 180, 20, 2, 170);
    YuvFrame frame(320, 180, 90);
    const std::vector<uint8_t> luma = frame.luma;
    frame.planes[2] = nullptr;
    EXPECT_FALSE(rendertest::RenderText(state.get(), frame.planes, frame.lineSizes, "HHHH", false));
    EXPECT_EQ(frame.luma, luma);

    state->enabled = false;
    YuvFrame whole(320, 180, 90);
    EXPECT_FALSE(rendertest::RenderText(state.get(), whole.planes, whole.lineSizes, "HHHH", false));
    EXPECT_EQ(whole.luma, luma);
}
