/*
 * Draws short texts through RedrawText and RenderText into a small off-screen surface and checks
 * the pixels that come out. Most tests take a state from MakeTextState, set its style fields, let
 * Draw create the surface and lay out the text, then measure the canvas with CanvasInk or
 * FillRowRuns. CanvasInk takes in the outline, while FillRowRuns sees the text fill alone. Where a
 * test needs font metrics, DrawAtTop supplies them by drawing with plain GDI, so expected rows
 * don't depend on the layout under test. States are not shared between tests.
 */
#include "render/text_raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "render/compositor.h"
#include "render/render_state.h"
#include "render/text_canvas.h"
#include "render_fixtures.h"

using rendertest::CanvasAtFrameRow;
using rendertest::CanvasInk;
using rendertest::InkBox;
using rendertest::MakeTextState;
using rendertest::StatePtr;

namespace {

// Several cases below hard-code rows and columns for this size: 199 is the last row and 260 lies
// beyond the frame. Changing either constant means working those cases out again.
constexpr int kWidth = 320;
constexpr int kHeight = 200;

// Returns void because ASSERT_EQ can only be used in such a function. The surface has to exist
// before RedrawText draws into it.
void Draw(RenderState* state, const void* text, bool isWide) {
    ASSERT_EQ(EnsureSurface(state), 1);
    RedrawText(state, text, isWide);
}

StatePtr DrawnState(const void* text, bool isWide, int outlineWidth, int textBottom = 150,
                    int lineSpacing = 0) {
    StatePtr state = MakeTextState(kWidth, kHeight, 18, outlineWidth, textBottom);
    // The spacing goes in before Draw, since the layout happens there; setting it on the returned
    // state would not move lines already drawn.
    state->lineSpacing = lineSpacing;
    Draw(state.get(), text, isWide);
    return state;
}

// Runs of consecutive frame rows holding text fill (outline pixels left out).
std::vector<std::pair<int, int>> FillRowRuns(const RenderState& state) {
    // Each pair is the first and last row of a run, both inclusive: fill on rows 100, 101, 102 and
    // 110 gives {100, 102} and {110, 110}. Tests count lines this way, which works while at least
    // one row without fill separates neighbouring lines.
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < state.canvasHeight; ++y) {
        bool filled = false;
        for (int x = 0; x < state.canvasWidth && !filled; ++x) {
            auto p = CanvasAtFrameRow(state, x, y);
            // Blue, green and red all 1 is taken for outline. Text drawn in black has the same
            // value, so it would yield no runs here.
            filled = !p.Empty() && !(p.blue == 1 && p.green == 1 && p.red == 1);
        }
        if (!filled) continue;
        // Extends the open run only if it ended on the row just above; otherwise a gap lies
        // between and a new run starts.
        if (!runs.empty() && runs.back().second == y - 1) {
            runs.back().second = y;
        } else {
            runs.emplace_back(y, y);
        }
    }
    return runs;
}

// Line height and the lowest lit row of "text" drawn by itself at the top
// of a fresh surface with the same font.
struct Reference {
    // Height of the measured rectangle, external leading included, so it is larger than the ink
    // itself.
    int lineHeight;
    // Counted from the top of the line's box, as the text is drawn from row 0; -1 if nothing was
    // lit.
    int inkBottom;
};
Reference DrawAtTop(const char* text) {
    StatePtr state = MakeTextState(kWidth, kHeight, 18, 0, 150);
    EXPECT_EQ(EnsureSurface(state.get()), 1);
    HDC dc = state->memoryDC;
    // The previous objects are kept and selected back after drawing, so the state's bitmap and
    // font don't stay selected in its device context.
    HGDIOBJ oldBitmap = SelectObject(dc, state->bitmap);
    HGDIOBJ oldFont = SelectObject(dc, state->font);
    RECT rect{10, 0, kWidth - 10, kHeight};
    // DT_CALCRECT draws nothing and only shrinks the rectangle to the text. The second call draws
    // with the remaining flags unchanged, so that height and ink belong to the same layout.
    DrawTextA(dc, text, -1, &rect, DT_CALCRECT | DT_NOPREFIX | DT_EXTERNALLEADING);
    const int lineHeight = rect.bottom - rect.top;
    DrawTextA(dc, text, -1, &rect, DT_NOPREFIX | DT_EXTERNALLEADING);
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    const auto* bits = static_cast<const uint8_t*>(state->bitmapBits);
    const int rowLength = static_cast<int>(BitmapRowLength(kWidth));
    int inkBottom = -1;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth * 3; ++x) {
            // The bitmap is stored bottom row first, so frame row 0 is at kHeight - 1 = 199 row
            // lengths. Rows are visited downwards, so the last assignment leaves the lowest lit
            // row.
            if (bits[(kHeight - 1 - y) * rowLength + x] != 0) inkBottom = y;
        }
    }
    return Reference{lineHeight, inkBottom};
}

}  // namespace

// The limit lies between 49 and 50 line feeds: 49 lines of "A" still leave ink, and one more line
// feed empties the canvas, for narrow and wide text alike.
TEST(RedrawText, FiftyLineFeedsDrawNothing) {
    std::string fortyNine, fifty;
    for (int i = 0; i < 49; ++i) fortyNine += "A\n";
    fifty = fortyNine + "\n";
    std::u16string wideFifty(fifty.begin(), fifty.end());
    EXPECT_FALSE(CanvasInk(*DrawnState(fortyNine.c_str(), false, 0, 199)).Empty());
    EXPECT_TRUE(CanvasInk(*DrawnState(fifty.c_str(), false, 0, 199)).Empty());
    EXPECT_TRUE(CanvasInk(*DrawnState(wideFifty.c_str(), true, 0, 199)).Empty());
}

// Two cues, each ending with a line feed, are two lines; empty lines take
// no space.
TEST(RedrawText, EmptyLinesTakeNoSpace) {
    StatePtr plain = DrawnState("A\nB", false, 2, 190);
    EXPECT_EQ(FillRowRuns(*plain).size(), 2u);
    for (const char* text : {"A\nB\n", "A\n\nB", "\nA\nB\n\n"}) {
        StatePtr spaced = DrawnState(text, false, 2, 190);
        // Compares the whole canvas at four bytes a pixel, so a shift of one row or a single stray
        // pixel fails.
        EXPECT_EQ(std::memcmp(plain->canvas, spaced->canvas, kWidth * kHeight * 4), 0) << text;
    }
}

// Each line's box starts lineSpacing + 2 x outline width below the one
// above: with outline 2, B's top is 4 pixels further below A's bottom.
TEST(RedrawText, LinesAreSeparatedBySpacingAndTwiceTheOutline) {
    auto gap = [](int outline, int spacing) {
        auto runs = FillRowRuns(*DrawnState("A\nB", false, outline, 150, spacing));
        EXPECT_EQ(runs.size(), 2u) << outline << " " << spacing;
        // Measured between fill rows, so the outline's own pixels don't count. The font's blank
        // rows above and below the letters are in each result and cancel when plain is subtracted,
        // leaving for gap(3, 5) just 5 + 2 x 3 = 11.
        return runs.size() == 2 ? runs[1].first - runs[0].second : -1;
    };
    const int plain = gap(0, 0);
    EXPECT_EQ(gap(2, 0) - plain, 4);
    EXPECT_EQ(gap(0, 7) - plain, 7);
    EXPECT_EQ(gap(3, 5) - plain, 11);
}

// The box of the last line ends on frame row textBottom - outlineWidth - 2.
TEST(RedrawText, LastLineBottomLandsAboveTextBottom) {
    for (const char* text : {"A", "gy", "first\nlast g"}) {
        const char* last = std::strrchr(text, '\n');
        // Only the last line is measured, because its letters decide how far the ink lies above
        // the bottom of the box.
        const Reference ref = DrawAtTop(last ? last + 1 : text);
        for (int outline : {0, 3}) {
            for (int textBottom : {100, 180}) {
                StatePtr state = DrawnState(text, false, outline, textBottom);
                const auto runs = FillRowRuns(*state);
                ASSERT_FALSE(runs.empty()) << text;
                const int boxBottom = textBottom - outline - 2;
                EXPECT_EQ(runs.back().second, boxBottom - ref.lineHeight + ref.inkBottom)
                    << text << " outline " << outline << " bottom " << textBottom;
                // The outline reaches exactly its width below the fill, which is 95 in that
                // example.
                EXPECT_EQ(CanvasInk(*state).lastRow, runs.back().second + outline) << text;
            }
        }
    }
}

// Without outline every lit bitmap pixel becomes a canvas pixel whose
// coverage is its brightness; the anti-aliased edge gives partial values.
TEST(RedrawText, WithoutOutlineCoverageFollowsTheAntiAliasedBitmap) {
    StatePtr state = DrawnState("Saw 8 ways", false, 0);
    const auto* bits = static_cast<const uint8_t*>(state->bitmapBits);
    const int rowLength = static_cast<int>(BitmapRowLength(kWidth));
    int bitmapInkBottom = -1;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (bits[(kHeight - 1 - y) * rowLength + 3 * x] != 0) bitmapInkBottom = y;
        }
    }
    const InkBox ink = CanvasInk(*state);
    ASSERT_GE(bitmapInkBottom, 0);
    ASSERT_FALSE(ink.Empty());
    // The bitmap and the canvas hold the same text on different rows. Matching their lowest ink
    // gives one vertical offset that must then hold for every pixel compared; columns are not
    // shifted.
    const int shift = ink.lastRow - bitmapInkBottom;
    int partial = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = bits + (kHeight - 1 - y) * rowLength + 3 * x;
            // 765 is 3 x 255, so this is a percentage rounded down: three channels of 128 give
            // 38400 / 765 = 50. A sum of 7 or less becomes 0 and is skipped.
            const int brightness = (p[0] + p[1] + p[2]) * 100 / 765;
            if (brightness == 0) continue;
            ASSERT_GE(y + shift, 0);
            const auto pixel = CanvasAtFrameRow(*state, x, y + shift);
            ASSERT_EQ(pixel.coverage, brightness) << x << "," << y;
            ASSERT_EQ(pixel.red, 255);
            partial += brightness < 100;
        }
    }
    // Guards the test itself: with a font drawn in pure black and white the loop would pass
    // without checking partial coverage.
    EXPECT_GT(partial, 10);
}

TEST(RedrawText, TextIsCentredBetweenTheMargins) {
    StatePtr state = DrawnState("centre", false, 2);
    const InkBox ink = CanvasInk(*state);
    ASSERT_FALSE(ink.Empty());
    // Takes the middle of the ink, so columns 120 to 199 give 159.5 against 160. The tolerance
    // leaves room for uneven blank space at the sides of the first and last letters.
    EXPECT_NEAR((ink.firstColumn + ink.lastColumn) / 2.0, kWidth / 2.0, 4.0);
}

TEST(RedrawText, LongLineWrapsBetweenTheMargins) {
    const char* text =
        "a very long line of subtitle text that cannot fit on one row of this small frame";
    StatePtr state = DrawnState(text, false, 0, 190);
    const auto runs = FillRowRuns(*state);
    const InkBox ink = CanvasInk(*state);
    const Reference ref = DrawAtTop("a");
    EXPECT_GE(ink.firstColumn, 10);
    EXPECT_LE(ink.lastColumn, kWidth - 10 - 1);
    // Two lines without spacing or outline fill at most 2 x lineHeight rows, making this
    // difference at least one less than that. Reaching it therefore takes a third line.
    EXPECT_GE(ink.lastRow - ink.firstRow, 2 * ref.lineHeight);
    EXPECT_GE(runs.size(), 3u);
}

// The wrap margin narrows the rectangle lines wrap in; a word wider than
// that still overflows it and is kept whole.
TEST(RedrawText, WrapMarginKeepsLinesFromTheSides) {
    const struct {
        const char* text;
        int margin;
        // The margin adds to the fixed 10 columns at each side: 60 gives 70 on the left and kWidth
        // - 71 = 249 on the right. Where the text may overflow or the margin is too large, only
        // the frame itself is the bound.
        int firstColumn, lastColumn;  // bounds the ink must keep
        size_t lines;
    } cases[] = {
        {"words that wrap well inside the sides of a small frame like this", 0, 10, kWidth - 11, 2},
        {"words that wrap well inside the sides of a small frame like this", 60, 70, kWidth - 71,
         4},
        {"Unbreakablewordwiderthanthemargins", 100, 0, kWidth - 1, 1},
        {"a margin larger than half the frame", 1000, 0, kWidth - 1, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " margin " + std::to_string(c.margin));
        StatePtr state = MakeTextState(kWidth, kHeight, 14, 0, 190);
        state->wrapMargin = c.margin;
        Draw(state.get(), c.text, false);
        const InkBox ink = CanvasInk(*state);
        ASSERT_FALSE(ink.Empty());
        EXPECT_GE(ink.firstColumn, c.firstColumn);
        EXPECT_LE(ink.lastColumn, c.lastColumn);
        EXPECT_EQ(FillRowRuns(*state).size(), c.lines);
    }
    StatePtr wide = MakeTextState(kWidth, kHeight, 14, 0, 190);
    wide->wrapMargin = 100;
    Draw(wide.get(), "Unbreakablewordwiderthanthemargins", false);
    const InkBox ink = CanvasInk(*wide);
    // With margin 100 the wrap rectangle runs from column 110 to 210. Ink past both limits shows
    // that the word spills out on either side instead of being cut there.
    EXPECT_LT(ink.firstColumn, 110) << "the overflowing word is not cut at the scan window";
    EXPECT_GT(ink.lastColumn, kWidth - 110);
}

// A block that would cross the top or the bottom of the frame is moved to
// lie wholly inside it; one that fits stays where it was asked.
TEST(RedrawText, BlockIsKeptInsideTheFrame) {
    const struct {
        int pointSize;
        int textBottom;
        const char* text;
        bool shifted;
    } cases[] = {
        {18, 150, "fits\ntwo lines", false},
        {18, 60, "two lines\nfrom row 60", true},
        {18, 10, "one line high up", true},
        {60, 100, "Huge", true},
        {18, 199, "at the very bottom", false},
        {18, 260, "below the frame", true},
        {12, 40, "a line long enough to wrap onto several rows of this frame", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.textBottom));
        StatePtr state = MakeTextState(kWidth, kHeight, c.pointSize, 2, c.textBottom);
        Draw(state.get(), c.text, false);
        const InkBox ink = CanvasInk(*state);
        ASSERT_FALSE(ink.Empty());
        EXPECT_EQ(state->blockShifted, c.shifted);
        // Outline included: nothing of it reaches an edge, which would mean
        // rows beyond it were cut.
        EXPECT_GT(ink.firstRow, 0);
        // CanvasInk can't see rows that were cut off, so ink on an edge row counts as a failure; a
        // free row on each side shows the block is whole.
        EXPECT_LT(ink.lastRow, kHeight - 1);
        if (!c.shifted) {
            // The box ends at textBottom - outline - 2 and the outline adds its width back, so the
            // lowest ink may reach textBottom - 2, which is 197 for the case at 199.
            EXPECT_LE(ink.lastRow, c.textBottom - 2);
        }
    }
}

// Checks extent, not letter shapes: more than 40 columns and 8 rows of ink rule out an empty
// canvas or a lone mark. Row 150 is the default textBottom of DrawnState.
TEST(RedrawText, ScriptsFromUtf16RenderVisibly) {
    const struct {
        const char* name;
        std::u16string text;
    } cases[] = {
        {"latin accents", u"Crème brûlée, façade, Ångström"},
        {"cyrillic", u"Съешь же ещё этих булок"},
        {"arabic", u"مرحبا بالعالم"},
        {"hebrew", u"שלום עולם"},
        {"japanese", u"こんにちは、世界"},
        {"chinese", u"你好，世界"},
    };
    for (const auto& c : cases) {
        StatePtr state = DrawnState(c.text.c_str(), true, 2);
        const InkBox ink = CanvasInk(*state, true);
        ASSERT_FALSE(ink.Empty()) << c.name;
        EXPECT_GT(ink.lastColumn - ink.firstColumn, 40) << c.name;
        EXPECT_GT(ink.lastRow - ink.firstRow, 8) << c.name;
        EXPECT_LE(ink.lastRow, 150) << c.name;
    }
}

// Uses CanvasInk to find the text, because FillRowRuns skips pixels of this very colour.
TEST(RedrawText, BlackTextIsDrawnAsOneOneOne) {
    StatePtr state = MakeTextState(kWidth, kHeight, 18, 0, 150);
    state->textColour = RgbColour{0, 0, 0};
    Draw(state.get(), "black", false);
    const InkBox ink = CanvasInk(*state);
    ASSERT_FALSE(ink.Empty());
    for (int y = ink.firstRow; y <= ink.lastRow; ++y) {
        for (int x = ink.firstColumn; x <= ink.lastColumn; ++x) {
            const auto p = CanvasAtFrameRow(*state, x, y);
            if (p.Empty()) continue;
            ASSERT_TRUE(p.blue == 1 && p.green == 1 && p.red == 1);
        }
    }
}

TEST(RedrawText, ClearsTheStyleAndTheCanvasOfTheTextBefore) {
    StatePtr state = DrawnState("first text", false, 2);
    EXPECT_FALSE(state->styleDirty);
    RedrawText(state.get(), "", false);
    EXPECT_TRUE(CanvasInk(*state).Empty());
    // The canvas is already empty here, so this call shows that null is accepted as text and draws
    // nothing.
    RedrawText(state.get(), nullptr, false);
    EXPECT_TRUE(CanvasInk(*state).Empty());
}

// The canvas is rebuilt only when the text changed or a style is dirty:
// a mark put into the canvas survives frames with the same text.
TEST(RenderFrame, RedrawsOnlyWhenTextOrStyleChanged) {
    StatePtr state = MakeTextState(kWidth, kHeight, 18, 2, 150);
    rendertest::YuvFrame frame(kWidth, kHeight, 128);
    ASSERT_EQ(rendertest::RenderText(state.get(), frame.planes, frame.lineSizes, "same", false), 1);
    const InkBox ink = CanvasInk(*state);
    ASSERT_FALSE(ink.Empty());
    // The canvas is stored bottom row first, so the frame row is mirrored: ink ending on row 148
    // is canvas row 51.
    const int canvasRow = kHeight - 1 - ink.lastRow;
    // Column 0 lies outside the centred text, so a rebuild leaves 0 there and the 9 can only
    // survive if the canvas was not redrawn.
    uint8_t* mark = state->canvas + (canvasRow * kWidth + 0) * 4;
    mark[0] = 9;

    state->textUnchanged = true;
    rendertest::RenderText(state.get(), frame.planes, frame.lineSizes, "same", false);
    EXPECT_EQ(mark[0], 9);

    // textUnchanged is still true, so the dirty style alone has to cause this redraw.
    state->styleDirty = true;
    rendertest::RenderText(state.get(), frame.planes, frame.lineSizes, "same", false);
    EXPECT_EQ(mark[0], 0);
    EXPECT_FALSE(state->styleDirty);

    // The redraw wiped the mark, so it is set again. The style is clean by now, which leaves the
    // changed text as the only reason to redraw.
    mark[0] = 9;
    state->textUnchanged = false;
    rendertest::RenderText(state.get(), frame.planes, frame.lineSizes, "other", false);
    EXPECT_EQ(mark[0], 0);
}
