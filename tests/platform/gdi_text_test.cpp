/*
 * Checks text output from font lookup to pixels. The GdiFont tests look at the chosen face, its
 * metrics and its synthetic styles; those using ShapeText and LayoutText look at glyphs and lines;
 * the DrawText tests measure rectangles or search a bitmap for ink. Surface carries the drawing
 * tests: its Draw measures first and then draws into a rectangle of the measured height. Faces are
 * looked up by name, so the results depend on the installed fonts. Fixed pixel numbers are derived
 * from the font's own tables; other expectations compare one result with another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi_font.h"
#include "platform/text_layout.h"
#include "platform/text_shaper.h"
#include "support/locale_environment.h"
#include "support/text_surface.h"

namespace {

// DT_CALCRECT makes the call update the rectangle and draw nothing. The external leading and word
// break flags must be the same here as in kDraw, or the measured height would not fit the lines
// that are drawn.
constexpr UINT kMeasure = DT_NOPREFIX | DT_CALCRECT | DT_EXTERNALLEADING | DT_WORDBREAK;
constexpr UINT kMeasureCentred = kMeasure | DT_CENTER;
constexpr UINT kDraw = DT_NOPREFIX | DT_EXTERNALLEADING | DT_WORDBREAK | DT_CENTER;

// The box starts inside out, so the first pixel found sets all four edges through min and max. As
// the edges change together, looking at one of them is enough to tell whether there is ink.
struct InkBox {
    int left = INT32_MAX;
    int top = INT32_MAX;
    int right = -1;  // inclusive
    int bottom = -1;
    bool Empty() const { return right < 0; }
};

// The drawing surface with what these tests ask of it.
class Surface : public TextSurface {
  public:
    using TextSurface::TextSurface;

    // Measures like the renderer (one line or block) and draws centred.
    int Draw(const std::u16string& text, RECT rect) const {
        // Measuring rewrites the rectangle and moves its right edge to the widest line, so it is
        // given a copy.
        RECT measured = rect;
        const int height = DrawTextW(dc(), text.c_str(), -1, &measured, kMeasureCentred);
        // Only the height is taken over. The full width has to stay, because DT_CENTER centres
        // each line between the caller's left and right edges.
        rect.bottom = rect.top + height;
        DrawTextW(dc(), text.c_str(), -1, &rect, kDraw);
        return height;
    }

    InkBox Ink(uint8_t background = 0) const {
        InkBox box;
        for (int y = 0; y < height(); ++y) {
            for (int x = 0; x < width(); ++x) {
                const uint8_t* p = Pixel(x, y);
                // One differing channel is enough to count as ink. Text in the background colour
                // is invisible to this scan, and a surface filled with another value needs that
                // value passed in.
                if (p[0] != background || p[1] != background || p[2] != background) {
                    box.left = std::min(box.left, x);
                    box.right = std::max(box.right, x);
                    box.top = std::min(box.top, y);
                    box.bottom = std::max(box.bottom, y);
                }
            }
        }
        return box;
    }
};

int MeasureHeight(HDC dc, const char16_t* text, UINT format = kMeasure) {
    // With the top at 0, the bottom edge and the returned height are the same number. The width of
    // 620 keeps the short test strings from wrapping, so the height reflects line ends alone.
    RECT rect{10, 0, 630, 480};
    const int height = DrawTextW(dc, text, -1, &rect, format);
    EXPECT_EQ(rect.bottom, height) << "bottom is top plus height";
    return height;
}

// The rectangle is taken by value and handed back as the call left it, for tests that need its
// edges rather than the height.
RECT Measure(HDC dc, const std::u16string& text, RECT rect, UINT format = kMeasure) {
    DrawTextW(dc, text.c_str(), -1, &rect, format);
    return rect;
}

TEST(GdiFontMetrics, FollowTheFaceTablesAsGdiReportsThem) {
    // Liberation Sans (what Arial becomes): 2048 units, win ascent 1854,
    // win descent 434, hhea line gap 67.
    struct Case {
        LONG height;
        int em;
        int ascent;
        int descent;
        int leading;
    };
    // A negative height is the em size itself. At 63 the ascent is 1854 * 63 / 2048 = 57.03, so
    // 57, and the descent 434 * 63 / 2048 = 13.35, so 13. At 16 the line gap is 0.52 and rounds up
    // to 1. A positive height covers ascent and descent together: 70 * 2048 / (1854 + 434) =
    // 62.66, an em of 63.
    const Case cases[] = {
        {-63, 63, 57, 13, 2},
        {70, 63, 57, 13, 2},  // a positive height is ascent + descent
        {-16, 16, 14, 3, 1},
        {-48, 48, 43, 10, 2},
    };
    for (const Case& c : cases) {
        auto font = GdiFont::Create(DescribeFont("Arial", c.height));
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->Primary().Face()->size->metrics.y_ppem, c.em) << c.height;
        const FontMetrics& metrics = font->Metrics();
        EXPECT_EQ(metrics.ascent, c.ascent) << c.height;
        EXPECT_EQ(metrics.descent, c.descent) << c.height;
        EXPECT_EQ(metrics.height, c.ascent + c.descent) << c.height;
        EXPECT_EQ(metrics.externalLeading, c.leading) << c.height;
    }
}

TEST(GdiFontMetrics, PositiveHeightGivesThatCellHeight) {
    for (const char* face : {"DejaVu Sans", "Liberation Sans", "Noto Sans CJK JP"}) {
        for (LONG height : {12, 37, 70, 101}) {
            auto font = GdiFont::Create(DescribeFont(face, height));
            ASSERT_NE(font, nullptr) << face;
            // Ascent and descent are whole pixels each, so their sum may miss the requested height
            // by one.
            EXPECT_NEAR(font->Metrics().height, height, 1) << face << " " << height;
        }
    }
}

TEST(GdiFontLookup, FindsFamilyWeightAndItalicThroughFontconfig) {
    struct Case {
        const char* face;
        LONG weight;
        BYTE italic;
        const char* family;
        const char* style;
    };
    const Case cases[] = {
        {"DejaVu Sans", FW_NORMAL, 0, "DejaVu Sans", "Book"},
        {"DejaVu Sans", FW_BOLD, 0, "DejaVu Sans", "Bold"},
        {"Liberation Sans", FW_NORMAL, 0, "Liberation Sans", "Regular"},
        {"Liberation Sans", FW_BOLD, 1, "Liberation Sans", "Bold Italic"},
        {"Liberation Serif", FW_NORMAL, 1, "Liberation Serif", "Italic"},
        {"Arial", 0, 0, "Liberation Sans", "Regular"},  // 0: any weight
    };
    for (const Case& c : cases) {
        auto font = GdiFont::Create(DescribeFont(c.face, -20, c.weight, c.italic));
        ASSERT_NE(font, nullptr) << c.face;
        FT_Face face = font->Primary().Face();
        // The name compared is that of the face really opened, which is how the replacement of
        // Arial becomes visible.
        EXPECT_STREQ(face->family_name, c.family) << c.face;
        EXPECT_STREQ(face->style_name, c.style) << c.face;
        EXPECT_EQ(font->Primary().BoldStrength(), 0) << "the face is bold itself";
        EXPECT_FALSE(font->Primary().SynthesiseItalic()) << "the face is italic itself";
    }
}

TEST(GdiFontLookup, SynthesisesOnlyWhatTheFaceLacks) {
    // The CJK faces have bold weights but no italic.
    auto font = GdiFont::Create(DescribeFont("Noto Sans CJK JP", -40, FW_BOLD, 1));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->Primary().BoldStrength(), 0);
    EXPECT_TRUE(font->Primary().SynthesiseItalic());

    // Synthetic bold widens each advance.
    auto regular = GdiFont::Create(DescribeFont("Noto Sans Mono CJK JP", -40));
    auto bold = GdiFont::Create(DescribeFont("Noto Sans Mono CJK JP", -40, 900));
    ASSERT_NE(regular, nullptr);
    ASSERT_NE(bold, nullptr);
    // Whether a face of sufficient weight is found depends on the installed fonts. The widths are
    // compared only when the bold is synthetic, as a real bold face may keep the same advances.
    if (bold->Primary().BoldStrength() > 0) {
        EXPECT_GT(ShapeText(*bold, u"MMM").width, ShapeText(*regular, u"MMM").width);
    }
}

TEST(GdiFontLookup, OversizedAndOddHeightsStillMakeAFont) {
    // INT32_MIN has no positive counterpart in 32 bits, so its magnitude cannot be had by plain
    // negation, and 0 asks for a default height. Surface::Draw also renders the glyphs, so the
    // sizes are tried beyond mere measuring.
    for (LONG height : {INT32_MIN, -100000, 0, 1, -1, 100000, INT32_MAX}) {
        Surface surface(64, 64, DescribeFont("DejaVu Sans", height));
        ASSERT_NE(surface.font(), nullptr) << height;
        RECT rect{0, 0, 64, 64};
        EXPECT_GT(surface.Draw(u"Wg", rect), 0) << height;
    }
}

TEST(DrawTextMeasure, LineHeightIsFontHeightPlusExternalLeading) {
    Surface surface(16, 16, DescribeFont("Arial", -63));
    // With external leading the line is 57 + 13 + 2 = 72 pixels; the next check leaves out
    // DT_EXTERNALLEADING and gets 57 + 13 = 70.
    EXPECT_EQ(MeasureHeight(surface.dc(), u"A"), 72);
    EXPECT_EQ(MeasureHeight(surface.dc(), u"A", DT_CALCRECT | DT_WORDBREAK), 70);
    EXPECT_EQ(MeasureHeight(surface.dc(), u"\u00C9g\u0301"), 72) << "marks do not add height";
}

TEST(DrawTextMeasure, EachLineEndStartsALine) {
    Surface surface(16, 16, DescribeFont("DejaVu Sans", -40));
    const HDC dc = surface.dc();
    const int one = MeasureHeight(dc, u"A");
    EXPECT_GT(one, 40);
    EXPECT_EQ(MeasureHeight(dc, u"A\nB"), 2 * one);
    EXPECT_EQ(MeasureHeight(dc, u"A\rB"), 2 * one);
    EXPECT_EQ(MeasureHeight(dc, u"A\r\nB"), 2 * one);
    // Only a carriage return followed by a line feed counts as one line end. In this order they
    // are two, which leaves an empty line between A and B.
    EXPECT_EQ(MeasureHeight(dc, u"A\n\rB"), 3 * one);
    EXPECT_EQ(MeasureHeight(dc, u"A\n\nB"), 3 * one);
    EXPECT_EQ(MeasureHeight(dc, u"A\n"), one);  // a final line end adds no line
    EXPECT_EQ(MeasureHeight(dc, u"A\n\n"), 2 * one);
    // A lone line end closes one empty line, which has full height, whereas an empty string has no
    // line at all.
    EXPECT_EQ(MeasureHeight(dc, u"\n"), one);
    EXPECT_EQ(MeasureHeight(dc, u""), 0);
}

TEST(DrawTextMeasure, RightEdgeIsTheWidestLine) {
    Surface surface(16, 16, DescribeFont("DejaVu Sans", -40));
    const RECT one = Measure(surface.dc(), u"Hello", RECT{10, 5, 600, 400});
    const RECT two = Measure(surface.dc(), u"Hi\nHello\nHey", RECT{10, 5, 600, 400});
    // The right edge is a coordinate and not a width: it counts from the left edge at 10, and the
    // word is wider than one em of 40.
    EXPECT_GT(one.right, 10 + 40);
    EXPECT_EQ(two.right, one.right);
    EXPECT_EQ(two.left, 10);
    EXPECT_EQ(two.top, 5);
    // Spaces where a line wraps or ends take no room.
    EXPECT_EQ(Measure(surface.dc(), u"Hello   ", RECT{10, 5, 600, 400}).right, one.right);
}

TEST(DrawTextMeasure, WordBreakWrapsAtSpacesOnly) {
    Surface surface(16, 16, DescribeFont("DejaVu Sans", -40));
    const HDC dc = surface.dc();
    const int line = MeasureHeight(dc, u"A");
    const RECT word = Measure(dc, u"Hello", RECT{0, 0, 1000, 1000});
    // Two words that do not fit together go on two lines.
    const RECT pair = Measure(dc, u"Hello Hello", RECT{0, 0, word.right + 10, 1000});
    // The 10 spare pixels are too few for a space and a second word. That the right edge equals a
    // single word's shows that the space at the break is left out.
    EXPECT_EQ(pair.bottom, 2 * line);
    EXPECT_EQ(pair.right, word.right);
    // A word wider than the rectangle overflows it on a line of its own.
    const RECT wide = Measure(dc, u"a Supercalifragilistic b", RECT{0, 0, 60, 1000});
    // Neither a nor b can share the long word's line, which makes three lines. The right edge
    // grows past 60 to report the overhang instead of hiding it.
    EXPECT_EQ(wide.bottom, 3 * line);
    EXPECT_GT(wide.right, 60);
    // Without word breaking nothing wraps.
    const RECT unwrapped =
        Measure(dc, u"Hello Hello", RECT{0, 0, word.right + 10, 1000}, DT_CALCRECT);
    // The height is measured again because these flags leave out the external leading, which the
    // line height taken above includes.
    EXPECT_EQ(unwrapped.bottom, MeasureHeight(dc, u"A", DT_CALCRECT));
    // Ideographs may wrap between any two of them.
    const RECT ideographs = Measure(dc, u"日本語の字幕を表示します", RECT{0, 0, 130, 1000});
    // The text has no spaces, so it can stay within 130 pixels only by breaking between
    // ideographs.
    EXPECT_GT(ideographs.bottom, line);
    EXPECT_LE(ideographs.right, 130);
}

TEST(DrawTextMeasure, NarrowAndWideEntryPointsAgree) {
    // How the narrow text is decoded depends on the locale, so it is fixed for the length of this
    // test.
    LocaleEnvironment locale("C.UTF-8");
    Surface surface(16, 16, DescribeFont("DejaVu Sans", -30));
    const HDC dc = surface.dc();
    RECT wide{0, 0, 400, 100};
    RECT narrow{0, 0, 400, 100};
    EXPECT_EQ(DrawTextW(dc, u"Hello\nworld", -1, &wide, kMeasure),
              DrawTextA(dc, "Hello\nworld", -1, &narrow, kMeasure));
    EXPECT_EQ(wide.right, narrow.right);
    // Not UTF-8, so read as Windows-1252: the locale names no code page.
    wide = narrow = RECT{0, 0, 400, 100};
    DrawTextW(dc, u"\u00C7a", -1, &wide, kMeasure);
    // The literal is split because a hex escape takes in every hex digit that follows, and the
    // letter a is one.
    DrawTextA(dc,
              "\xC7"
              "a",
              -1, &narrow, kMeasure);
    EXPECT_EQ(wide.right, narrow.right);

    RECT rect{0, 0, 200, 100};
    // A count of 1 stops before the line end, so just the A is measured and one line results.
    EXPECT_EQ(DrawTextW(dc, u"A\nB", 1, &rect, kMeasure), MeasureHeight(dc, u"A"));
    EXPECT_EQ(DrawTextA(dc, "", -1, &rect, kMeasure), 0);
    // Null arguments give a height of 0. So does a count of -2: of the negative counts tried here,
    // only -1 means that the text ends at its zero.
    EXPECT_EQ(DrawTextW(nullptr, u"A", -1, &rect, kMeasure), 0);
    EXPECT_EQ(DrawTextW(dc, nullptr, -1, &rect, kMeasure), 0);
    EXPECT_EQ(DrawTextW(dc, u"A", -1, nullptr, kMeasure), 0);
    EXPECT_EQ(DrawTextW(dc, u"A", -2, &rect, kMeasure), 0);
    EXPECT_EQ(DrawTextA(dc, "A", -2, &rect, kMeasure), 0);
}

TEST(DrawTextMeasure, ContextWithoutFontUsesItsDefaultFont) {
    HDC dc = CreateCompatibleDC(nullptr);
    RECT rect{0, 0, 200, 100};
    EXPECT_GT(DrawTextW(dc, u"A", -1, &rect, kMeasure), 0);
    DeleteDC(dc);
}

TEST(DrawTextDraw, MeasuringDrawsNothing) {
    Surface surface(200, 80, DescribeFont("DejaVu Sans", -40));
    RECT rect{0, 0, 200, 80};
    DrawTextW(surface.dc(), u"Ink", -1, &rect, kMeasureCentred);
    EXPECT_TRUE(surface.Ink().Empty());
}

TEST(DrawTextDraw, TextSitsInItsLineWithTheBaselineAtTheAscent) {
    Surface surface(300, 200, DescribeFont("Arial", -63));
    surface.Draw(u"H", RECT{0, 20, 300, 200});
    const InkBox ink = surface.Ink();
    ASSERT_FALSE(ink.Empty());
    // The H stands on the baseline, 57 rows below the line's top, and its
    // cap height is 1409 of 2048 units.
    EXPECT_EQ(ink.bottom, 20 + 57 - 1);
    // The cap height is 1409 * 63 / 2048 = 43.3 rows.
    EXPECT_NEAR(ink.bottom - ink.top + 1, 43, 1);
    // Full coverage inside the stem is white.
    bool white = false;
    for (int x = ink.left; x <= ink.right && !white; ++x) {
        // The sampled row is about three quarters of the way down the H, below the crossbar, so it
        // crosses the stems alone. With ink from row 34 to 76 it is 110 / 4 + 38 = 65.
        const uint8_t* p = surface.Pixel(x, (ink.top + ink.bottom) / 4 + ink.bottom / 2);
        white = p[0] == 255 && p[1] == 255 && p[2] == 255;
    }
    EXPECT_TRUE(white);
}

TEST(DrawTextDraw, CentresEachLine) {
    Surface surface(640, 240, DescribeFont("DejaVu Sans", -40));
    surface.Draw(u"Centred\nWW", RECT{10, 0, 630, 240});
    const InkBox ink = surface.Ink();
    ASSERT_FALSE(ink.Empty());
    // Both sides are margins inside the rectangle. The extra 1 is there because the rectangle's
    // right edge is exclusive while the ink's is inclusive. Two pixels are allowed for rounding
    // and for the blank space at the sides of the outer glyphs.
    EXPECT_NEAR(ink.left - 10, 630 - 1 - ink.right, 2);
    // The short second line on its own is centred as well.
    Surface second(640, 240, DescribeFont("DejaVu Sans", -40));
    second.Draw(u"WW", RECT{10, 0, 630, 240});
    const InkBox short_ink = second.Ink();
    // On the first surface the wider line sets both edges of the ink, so that box says nothing
    // about where WW stands.
    EXPECT_NEAR(short_ink.left - 10, 630 - 1 - short_ink.right, 2);
}

TEST(DrawTextDraw, LongLineWrapsInsideTheRectangle) {
    const int width = 480;
    Surface surface(width, 400, DescribeFont("Arial", -30));
    const int height = surface.Draw(
        u"This subtitle line is much too long to fit on one row of a small frame, so it wraps",
        RECT{10, 0, width - 10, 400});
    // At an em of 30 a line takes 27 + 6 + 1 = 34 pixels. The text must fill at least three such
    // lines, and ink below row 68 shows that the third is really drawn.
    EXPECT_GE(height, 3 * 34);
    const InkBox ink = surface.Ink();
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, width - 10 - 1);
    EXPECT_GT(ink.bottom, 2 * 34);
}

TEST(DrawTextDraw, BlendsTheTextColourOntoThePixels) {
    Surface surface(200, 80, DescribeFont("DejaVu Sans", -50));
    surface.Fill(100);
    SetTextColor(surface.dc(), 0x0000FF);  // red
    surface.Draw(u"Il", RECT{0, 0, 200, 80});
    int full = 0;
    int partial = 0;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 200; ++x) {
            // The bytes of a pixel are blue, green and red, so p[2] is the channel that the text
            // colour raises. The checks in this loop are ASSERTs, which end the test at the first
            // wrong pixel instead of reporting thousands.
            const uint8_t* p = surface.Pixel(x, y);
            // Blue and green fade from 100 towards 0 as red rises towards 255.
            ASSERT_EQ(p[0], p[1]);
            ASSERT_LE(p[0], 100);
            ASSERT_GE(p[2], 100);
            // A fully covered pixel has lost the background entirely and is pure red; a partly
            // covered one has a red value strictly between 100 and 255. Each comparison adds 0 or
            // 1.
            full += p[2] == 255 && p[0] == 0;
            partial += p[2] > 100 && p[2] < 255;
        }
    }
    EXPECT_GT(full, 50);
    EXPECT_GT(partial, 0) << "edges are anti-aliased";
}

TEST(DrawTextDraw, RedrawingGivesTheSamePixels) {
    // The second drawing takes its glyphs from the font's cache.
    Surface surface(320, 60, DescribeFont("DejaVu Sans", -31, FW_BOLD, 1));
    const RECT rect{3, 2, 317, 60};
    surface.Draw(u"Ww ÅÇ 日本 שלום", rect);
    // The bottom row comes first in memory, so row 59 of 60 is where the pixel data starts. The
    // copy takes in the whole bitmap, including the padding of the rows.
    const std::vector<uint8_t> first(surface.Pixel(0, 59),
                                     surface.Pixel(0, 59) + surface.RowLength() * 60);
    // Drawing blends onto what is there, so without clearing, the soft edges would be blended
    // twice and come out different.
    surface.Fill(0);
    surface.Draw(u"Ww ÅÇ 日本 שלום", rect);
    EXPECT_EQ(
        std::vector<uint8_t>(surface.Pixel(0, 59), surface.Pixel(0, 59) + surface.RowLength() * 60),
        first);
}

TEST(DrawTextDraw, ClipsToTheBitmap) {
    // Text hanging over every edge of a small bitmap writes only inside it
    // (the sanitizers watch the rest).
    const RECT rects[] = {
        {-200, -40, 40, 100},
        {30, 30, 400, 200},
        {-1000, 20, 2000, 60},
        {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
        {INT32_MAX - 10, 0, INT32_MAX, 50},
    };
    // The extreme rectangle is 4294967295 pixels wide, which does not fit in a signed 32-bit
    // number, so a width or centre worked out in plain int would overflow.
    for (const RECT& rect : rects) {
        Surface surface(61, 47, DescribeFont("DejaVu Sans", -60));
        RECT r = rect;
        DrawTextW(surface.dc(), u"Wide ÅÇ glyphs\nŊg 日本", -1, &r, kDraw);
        // The call takes the rectangle by pointer and may change it, so the second drawing starts
        // from a fresh copy.
        r = rect;
        // Without wrapping and centring the text starts at the rectangle's left edge, so other
        // glyphs meet the borders of the bitmap than in the first drawing.
        DrawTextW(surface.dc(), u"Wide ÅÇ glyphs\nŊg 日本", -1, &r, DT_NOPREFIX);
    }
    Surface surface(61, 47, DescribeFont("DejaVu Sans", -60));
    RECT overhanging{-20, -30, 40, 40};
    DrawTextW(surface.dc(), u"Wg", -1, &overhanging, DT_NOPREFIX);
    // The loop above checks no pixels. This rectangle overlaps the bitmap's top left corner, so
    // clipping must cut the text and not drop it altogether.
    EXPECT_FALSE(surface.Ink().Empty());
}

TEST(DrawTextDraw, WithoutABitmapMeasuresButDrawsNothing) {
    HDC dc = CreateCompatibleDC(nullptr);
    LOGFONTA logFont = DescribeFont("DejaVu Sans", -20);
    HFONT font = CreateFontIndirectA(&logFont);
    HGDIOBJ old = SelectObject(dc, font);
    RECT rect{0, 0, 100, 100};
    // kDraw has no DT_CALCRECT, so the call takes the drawing path and must still return the
    // height.
    EXPECT_GT(DrawTextW(dc, u"A", -1, &rect, kDraw), 0);
    EXPECT_EQ(DeleteObject(font), 0) << "selected";
    SelectObject(dc, old);
    EXPECT_EQ(DeleteObject(font), 1);
    DeleteDC(dc);
}

// Every character of these texts has a glyph on this machine, from the
// chosen face or a fallback face.
TEST(DrawTextScripts, EveryScriptDrawsRealGlyphs) {
    struct Case {
        const char* what;
        std::u16string text;
    };
    const Case cases[] = {
        {"Latin with accents", u"Ça été déjà vu — Ærøskøbing, Łódź, naïve"},
        {"Cyrillic", u"Съешь же ещё этих мягких французских булок"},
        {"Greek", u"Καλημέρα κόσμε"},
        {"Arabic", u"مرحبا بالعالم"},
        {"Hebrew", u"שלום עולם"},
        {"Japanese", u"日本語の字幕、カタカナ"},
        {"Chinese", u"中文字幕测试，繁體字"},
        {"Korean", u"한국어 자막"},
        {"combining marks", u"q\u0301 a\u0323\u0302"},
        {"outside the BMP", u"\U00020B9F\U0002000B"},
    };
    for (const Case& c : cases) {
        auto font = GdiFont::Create(DescribeFont("Arial", -40));
        ASSERT_NE(font, nullptr);
        const ShapedText shaped = ShapeText(*font, c.text);
        ASSERT_FALSE(shaped.glyphs.empty()) << c.what;
        for (const PlacedGlyph& glyph : shaped.glyphs) {
            // Glyph 0 is the font's box for a missing character. Such a box leaves ink as well, so
            // the ink checks below could not reveal it.
            EXPECT_NE(glyph.glyph, 0u) << c.what << ": an empty box at unit " << glyph.cluster;
        }
        Surface surface(900, 120, DescribeFont("Arial", -40));
        surface.Draw(c.text, RECT{10, 0, 890, 120});
        const InkBox ink = surface.Ink();
        EXPECT_FALSE(ink.Empty()) << c.what;
        EXPECT_GT(ink.right - ink.left, 30) << c.what;
    }
}

TEST(DrawTextScripts, ShapesKerningLigaturesAndMarks) {
    auto font = GdiFont::Create(DescribeFont("DejaVu Sans", -63));
    ASSERT_NE(font, nullptr);
    // Kerning moves the V under the slope of the A, so the pair is narrower than the two letters
    // measured apart.
    EXPECT_LT(ShapeText(*font, u"AV").width,
              ShapeText(*font, u"A").width + ShapeText(*font, u"V").width);
    EXPECT_EQ(ShapeText(*font, u"fi").glyphs.size(), 1u);
    const ShapedText marked = ShapeText(*font, u"q\u0301");
    // Unicode has no single character for q with an acute, so the mark stays a glyph of its own.
    // It must add no advance, or the letters after it would be pushed apart.
    EXPECT_EQ(marked.glyphs.size(), 2u);
    EXPECT_EQ(marked.width, ShapeText(*font, u"q").width);
}

TEST(DrawTextScripts, ControlCharactersDrawNoBoxes) {
    auto font = GdiFont::Create(DescribeFont("Arial", -40));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(ShapeText(*font, u"a\tb").width, ShapeText(*font, u"a b").width);
    // Of the control characters in this test, the tab takes the room of a space and these take
    // none. The literal is split so that the b is not read as part of the hex escape.
    EXPECT_EQ(ShapeText(*font,
                        u"a\x01\x1F\x7F\x85"
                        u"b")
                  .width,
              ShapeText(*font, u"ab").width);
    for (const PlacedGlyph& glyph : ShapeText(*font, u"\x02\tx\x1B").glyphs) {
        EXPECT_NE(glyph.glyph, 0u);
    }
}

TEST(DrawTextScripts, RightToLeftTextRunsRightToLeftAndJoins) {
    auto font = GdiFont::Create(DescribeFont("DejaVu Sans", -40));
    ASSERT_NE(font, nullptr);
    for (const std::u16string text : {u"שלום", u"سلام"}) {
        const ShapedText shaped = ShapeText(*font, text);
        ASSERT_GE(shaped.glyphs.size(), 2u);
        // Left to right on the page, the text's first character comes last.
        EXPECT_GT(shaped.glyphs.front().cluster, shaped.glyphs.back().cluster);
    }
    // A joined Arabic letter takes another form than the letter alone.
    const uint32_t alone = ShapeText(*font, u"ب").glyphs.at(0).glyph;
    const ShapedText joined = ShapeText(*font, u"بب");
    ASSERT_EQ(joined.glyphs.size(), 2u);
    // The first letter takes its initial form and the second its final form, and neither is the
    // isolated shape.
    EXPECT_NE(joined.glyphs[0].glyph, alone);
    EXPECT_NE(joined.glyphs[1].glyph, alone);
    // Digits in Arabic text keep their left-to-right order.
    const ShapedText digits = ShapeText(*font, u"عدد 12");
    std::vector<uint32_t> clusters;
    for (const PlacedGlyph& glyph : digits.glyphs) {
        clusters.push_back(glyph.cluster);
    }
    ASSERT_GE(clusters.size(), 2u);
    // Three letters and a space come first, so the digits are units 4 and 5. The number follows
    // the word in the text and so appears to its left, but within the number the 1 still comes
    // before the 2.
    EXPECT_EQ(clusters[0], 4u) << "the 1 is leftmost";
    EXPECT_EQ(clusters[1], 5u);
}

TEST(DrawTextScripts, WrappedLinesKeepTheDirectionOfTheirParagraph) {
    auto font = GdiFont::Create(DescribeFont("DejaVu Sans", -30));
    ASSERT_NE(font, nullptr);
    const std::u16string first = u"مرحبا بالعالم الكبير جدا";
    const std::u16string text = first + u" abc سلام def";
    // Shaped widths are in 64ths of a pixel, and adding 32 rounds to the nearest pixel. The extra
    // pixel makes up for rounding down: a width of 6420 is 100.3 pixels, rounds to 100 and needs
    // 101 to fit.
    const int width = static_cast<int>((ShapeText(*font, first).width + 32) / 64) + 1;
    // The direction comes from the first strong letter of the whole paragraph, which is Arabic. It
    // has to be carried over to the second line, because that line begins with Latin letters and
    // would be taken as left to right if judged alone.
    const std::vector<TextLine> lines = LayoutText(*font, text, true, width);
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(lines[1].text, u"abc سلام def");
    // In a right-to-left paragraph the line's last word is its leftmost.
    const size_t def = lines[1].text.size() - 3;
    EXPECT_EQ(lines[1].shaped.glyphs.front().cluster, def);
    // The same line on its own reads left to right.
    EXPECT_EQ(ShapeText(*font, lines[1].text).glyphs.front().cluster, 0u);
}

TEST(DrawTextThreads, FontsOnSeveralThreadsDrawTheSame) {
    const std::u16string text = u"Threads: Ça, Съешь, שלום, 日本語";
    auto render = [&text](std::vector<uint8_t>& out) {
        // Each round creates a new surface and font in alternating weights, so fonts come and go
        // on one thread while others are drawing. Every round overwrites the output, so what is
        // compared comes from round 4, in normal weight.
        for (int round = 0; round < 5; ++round) {
            Surface surface(400, 60, DescribeFont("Arial", -24, round % 2 ? FW_BOLD : FW_NORMAL));
            surface.Draw(text, RECT{0, 0, 400, 60});
            out.assign(surface.Pixel(0, 59), surface.Pixel(0, 59) + surface.RowLength() * 60);
        }
    };
    std::vector<uint8_t> expected;
    // The reference is drawn before the other threads start, so nothing can interfere with it.
    render(expected);
    // The vector has its final size before the threads start. Growing it later would move the
    // elements and break the references the threads hold.
    std::vector<std::vector<uint8_t>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results) {
        // std::thread copies its arguments, so std::ref is needed for each thread to fill its own
        // element. The results may be read only after the joins below.
        threads.emplace_back(render, std::ref(result));
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const auto& result : results) {
        EXPECT_EQ(result, expected);
    }
}

TEST(DrawTextLimits, VeryLongTextsAreMeasuredAndDrawn) {
    Surface surface(320, 240, DescribeFont("DejaVu Sans", -12));
    std::u16string text;
    for (int i = 0; i < 20000; ++i) {
        // A space at every seventh place keeps words to six letters or fewer, and multiples of 97
        // become line ends. Where both apply the space wins: 97 % 7 is 6, so position 97 is a
        // space and the first line end after the one at 0 is at 194.
        text += (i % 7 == 6) ? u' ' : (i % 97 == 0 ? u'\n' : u'x');
    }
    RECT rect{10, 0, 310, 240};
    const int height = DrawTextW(surface.dc(), text.c_str(), -1, &rect, kMeasure);
    EXPECT_GT(height, 240);
    // The rectangle is stretched to the whole text, far below the bitmap's 240 rows, so the
    // drawing has to clip the lines that lie outside.
    rect.bottom = rect.top + height;
    DrawTextW(surface.dc(), text.c_str(), -1, &rect, kDraw);
    EXPECT_FALSE(surface.Ink().Empty());
    // Lone surrogates and controls are no danger either.
    const char16_t odd[] = {0xD800, u'a', 0xDC00, 0xDBFF, 0x0001, u'\t', 0xFFFF, 0};
    rect = RECT{10, 0, 310, 240};
    // A count of -1 reads up to the zero that closes the array. No two neighbours form a valid
    // pair: 0xD800 is followed by a letter, 0xDC00 has no high half before it, and 0xDBFF is
    // followed by a control character.
    EXPECT_GT(DrawTextW(surface.dc(), odd, -1, &rect, kDraw), 0);
}

}  // namespace
