// Text styled by its markup: spans in italic, bold, colour, underline and
// strike-out over the base style, and the nine alignments.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/overlay_font.h"
#include "render/render_state.h"
#include "render/text_raster.h"
#include "render_fixtures.h"
#include "subtitle/srt/srt_markup.h"

using rendertest::CanvasAtFrameRow;
using rendertest::CanvasInk;
using rendertest::CanvasPixel;
using rendertest::InkBox;
using rendertest::StatePtr;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kBottom = 180;

// A state whose font is regular or italic at `weight`, white text with a
// black outline of 2.
StatePtr StyledState(bool italic, int weight) {
    StatePtr state(CreateRenderState(kWidth, kHeight));
    FontSpec spec = rendertest::OptionFontSpec(18, "DejaVu Sans", weight);
    spec.italic = italic ? 1 : 0;
    CreateOverlayFont(state.get(), &spec);
    state->textColour = RgbColour{255, 255, 254};
    state->outlineColour = RgbColour{0, 0, 0};
    state->outlineWidth = 2;
    state->opacity = 100;
    state->textBottom = kBottom;
    EXPECT_TRUE(EnsureSurface(state.get()));
    return state;
}

// Draws the SubRip text with its markup, as the overlay step hands it over.
void DrawMarked(RenderState* state, const std::u16string& srt, MarkedText* marked) {
    *marked = ParseSrtMarkup(srt);
    state->markup = &marked->markup;
    RedrawText(state, marked->text.c_str(), true);
}

std::vector<uint8_t> Canvas(const RenderState& state) {
    return std::vector<uint8_t>(state.canvas,
                                state.canvas + size_t{4} * state.canvasWidth * state.canvasHeight);
}

// Markup asking for a style draws the same pixels as the base style that
// has it: the same faces, at the same places.
TEST(StyledText, StyleSpansDrawAsTheFontOptionsDo) {
    const struct {
        std::u16string srt;
        bool italic;
        int weight;
    } cases[] = {
        {u"<i>word</i>", true, 400},
        {u"{\\i1}word", true, 400},
        {u"<b>Bold text</b>", false, 700},
        {u"<b><i>both</i></b>", true, 700},
        {u"<i>two</i>\n<i>lines</i>", true, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.srt.begin(), c.srt.end()));
        StatePtr marked = StyledState(false, 400);
        MarkedText text;
        DrawMarked(marked.get(), c.srt, &text);
        StatePtr plain = StyledState(c.italic, c.weight);
        RedrawText(plain.get(), text.text.c_str(), true);
        ASSERT_FALSE(CanvasInk(*plain).Empty());
        EXPECT_TRUE(Canvas(*marked) == Canvas(*plain));
    }
}

// A text without markup, or with markup that changes nothing, is drawn as
// if there were no markup at all.
TEST(StyledText, TextWithoutMarkupDrawsAsPlainText) {
    StatePtr plain = StyledState(false, 400);
    RedrawText(plain.get(), u"plain words\nand more", true);
    for (const std::u16string srt : {u"plain words\nand more", u"plain <i></i>words\nand more"}) {
        StatePtr marked = StyledState(false, 400);
        MarkedText text;
        DrawMarked(marked.get(), srt, &text);
        EXPECT_TRUE(Canvas(*marked) == Canvas(*plain));
    }
}

bool Same(const RgbColour& a, const RgbColour& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The colours among `candidates` that fully drawn pixels show, column by
// column from the left, each run of one colour once. Fully bright pixels
// take the text colour exactly; edges mix it with the outline's.
std::vector<RgbColour> ColoursAcross(const RenderState& state,
                                     const std::vector<RgbColour>& candidates) {
    std::vector<RgbColour> colours;
    for (int x = 0; x < kWidth; ++x) {
        for (int y = 0; y < kHeight; ++y) {
            const CanvasPixel p = CanvasAtFrameRow(state, x, y);
            const RgbColour colour{p.red, p.green, p.blue};
            for (const RgbColour& candidate : candidates) {
                if (!Same(colour, candidate)) continue;
                if (colours.empty() || !Same(colours.back(), colour)) colours.push_back(colour);
            }
        }
    }
    return colours;
}

TEST(StyledText, ColoursFollowTheSpansTheyAreNestedIn) {
    const RgbColour white{255, 255, 254}, red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
    const struct {
        std::u16string srt;
        std::vector<RgbColour> colours;
    } cases[] = {
        {u"<font color=red>MMM</font>", {red}},
        {u"MMM <font color=\"#00FF00\">MMM</font>", {white, green}},
        {u"<font color=red>MM<font color=#0000ff>MM</font>MM</font>", {red, blue, red}},
        {u"{\\c&HFF0000&}MM{\\c}MM", {blue, white}},
        {u"<font color=red>MM</font><i>MM</i>", {red, white}},
        {u"<font color=red>never closed MM", {red}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.srt.begin(), c.srt.end()));
        StatePtr state = StyledState(false, 400);
        MarkedText text;
        DrawMarked(state.get(), c.srt, &text);
        const std::vector<RgbColour> seen = ColoursAcross(*state, {white, red, green, blue});
        ASSERT_EQ(seen.size(), c.colours.size());
        for (size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(Same(seen[i], c.colours[i])) << i;
    }
}

// Full rows of fill below or through a word: underline and strike-out.
int FullFillRows(const RenderState& state, const InkBox& ink) {
    int rows = 0;
    for (int y = ink.firstRow; y <= ink.lastRow; ++y) {
        int filled = 0;
        for (int x = ink.firstColumn; x <= ink.lastColumn; ++x) {
            const CanvasPixel p = CanvasAtFrameRow(state, x, y);
            if (!p.Empty() && p.red > 200) ++filled;
        }
        if (filled > (ink.lastColumn - ink.firstColumn) * 8 / 10) ++rows;
    }
    return rows;
}

TEST(StyledText, UnderlineAndStrikeOutDrawBarsAcrossTheirWords) {
    StatePtr plain = StyledState(false, 400);
    RedrawText(plain.get(), u"wavy", true);
    EXPECT_EQ(FullFillRows(*plain, CanvasInk(*plain, true)), 0);
    for (const std::u16string srt : {u"<u>wavy</u>", u"<s>wavy</s>", u"{\\u1}wavy"}) {
        SCOPED_TRACE(std::string(srt.begin(), srt.end()));
        StatePtr state = StyledState(false, 400);
        MarkedText text;
        DrawMarked(state.get(), srt, &text);
        EXPECT_GE(FullFillRows(*state, CanvasInk(*state, true)), 1);
    }
}

// The nine alignments: left, centre or right between the margins; at the
// bottom as plain text, in the middle, or as far from the top as the
// bottom row is from the frame's bottom.
TEST(StyledText, NineAlignmentsWithinTheMargins) {
    StatePtr plain = StyledState(false, 400);
    RedrawText(plain.get(), u"Place", true);
    const InkBox bottom = CanvasInk(*plain);
    const int width = bottom.lastColumn - bottom.firstColumn;
    for (int alignment = 1; alignment <= 9; ++alignment) {
        SCOPED_TRACE(alignment);
        StatePtr state = StyledState(false, 400);
        MarkedText text;
        DrawMarked(state.get(), u"{\\an" + std::u16string(1, u'0' + alignment) + u"}Place", &text);
        const InkBox ink = CanvasInk(*state);
        ASSERT_FALSE(ink.Empty());
        EXPECT_NEAR(ink.lastColumn - ink.firstColumn, width, 1);
        switch ((alignment - 1) % 3) {
            case 0:
                EXPECT_NEAR(ink.firstColumn, 10, 3);
                break;
            case 1:
                EXPECT_NEAR(ink.firstColumn, bottom.firstColumn, 1);
                break;
            case 2:
                EXPECT_NEAR(ink.lastColumn, kWidth - 11, 3);
                break;
        }
        const int height = ink.lastRow - ink.firstRow;
        if (alignment <= 3) {
            EXPECT_EQ(ink.firstRow, bottom.firstRow);
            EXPECT_EQ(ink.lastRow, bottom.lastRow);
        } else if (alignment <= 6) {
            EXPECT_NEAR(ink.firstRow + height / 2.0, kHeight / 2.0, height / 2.0);
        } else {
            EXPECT_NEAR(ink.firstRow, kHeight - kBottom, 6);
        }
    }
}

}  // namespace
