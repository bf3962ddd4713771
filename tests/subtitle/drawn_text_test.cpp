// What reaches the renderer: 8-bit text decoded in its file's code page
// (UTF-8 whatever the locale when the file is UTF-8), SRT markup removed.

#include "subtitle/drawn_text.h"

#include <gtest/gtest.h>

#include <string>

#include "subtitle/srt/srt_markup.h"
#include "subtitle/xc_video_sub_title.h"
#include "support/locale_environment.h"
#include "support/test_paths.h"

namespace {

using testpaths::Utf16LeFile;
using testpaths::WriteTempFile;

TEST(SrtMarkupTest, StyleTagsFontTagsAndOverrideBlocksGo) {
    // The text is scanned once and what remains is not scanned again, so "<<i>>" leaves "<>". A
    // block needs a backslash after its brace and a closing brace, and then takes all between
    // them, tags included. A font tag runs to the first '>', so "<font a <font b>c" leaves "c";
    // without one it stays as text, and markup after it is still removed.
    const struct {
        std::u16string text;
        std::u16string drawn;
    } cases[] = {
        {u"<i>It</i> <b>is</b> <u>so</u> <s>late</s>", u"It is so late"},
        {u"<I>caps</I><B>x</B><U>y</U><S>z</S>", u"capsxyz"},
        {u"<font color=\"#ff0000\">red</font> <FONT face=Arial size=3>f</Font>", u"red f"},
        {u"<font>bare</font >", u"bare"},
        {u"{\\an8}top {\\i1}x{\\i0}", u"top x"},
        {u"x < y and y > z", u"x < y and y > z"},
        {u"{sic} {not a block", u"{sic} {not a block"},
        {u"{\\an8 never closed", u"{\\an8 never closed"},
        {u"<fontx>, <ib>, <i , <b r>, </p>", u"<fontx>, <ib>, <i , <b r>, </p>"},
        {u"one<br>two<BR/>three<br />four", u"one\ntwo\nthree\nfour"},
        {u"<br x> <br", u"<br x> <br"},
        {u"<font color=red never closed", u"<font color=red never closed"},
        {u"<<i>>", u"<>"},
        {u"{\\b1 <i>x</i> y}", u""},
        {u"<font a {\\b1}x", u"<font a x"},
        {u"{\\b1 <i>x</i>", u"{\\b1 x"},
        {u"<font a>{\\b1 x> y", u"{\\b1 x> y"},
        {u"<font a <font b>c", u"c"},
        {u"\u05e9\u05dc\u05d5\u05dd <i>\u05e2\u05d5\u05dc\u05dd</i>\n",
         u"\u05e9\u05dc\u05d5\u05dd "
         u"\u05e2\u05d5\u05dc\u05dd\n"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RemoveSrtMarkup(c.text), c.drawn);
    }
}

// The code page of 8-bit text is UTF-8 only when the whole file is.
// The style the markup gives, as spans of the drawn text: nesting, colours,
// overrides above tags, and tags left open running to the end.
TEST(SrtMarkupTest, MarkupGivesSpansOfStyle) {
    // Short names to keep the table readable; a span's flags are these bits combined.
    constexpr uint8_t I = kSpanItalic, B = kSpanBold, U = kSpanUnderline, S = kSpanStrikeOut,
                      C = kSpanColour;
    // A span covers [begin, end) in units of the drawn text, not of the source. In "a b bi c" bold
    // alone covers 2 to 4, "b" and its space, and bold with italic 4 to 6, so a change of style
    // starts a new span instead of overlapping the old one. Unstyled text has no span. Colours are
    // stored with blue in the high byte: #FF8000 becomes 0x0080FF. The last number is the
    // alignment of the first \an, or 0 for none.
    const struct {
        std::u16string text;
        std::u16string drawn;
        std::vector<TextSpan> spans;
        int alignment;
    } cases[] = {
        {u"plain", u"plain", {}, 0},
        {u"<i>word</i>", u"word", {{0, 4, I, 0}}, 0},
        {u"a <b>b <i>bi</i></b> c", u"a b bi c", {{2, 4, B, 0}, {4, 6, B | I, 0}}, 0},
        {u"<u>u</u><s>s</s><U>U", u"usU", {{0, 1, U, 0}, {1, 2, S, 0}, {2, 3, U, 0}}, 0},
        {u"<i>open to the end\nnext line", u"open to the end\nnext line", {{0, 25, I, 0}}, 0},
        {u"<font color=\"#FF8000\">o<font color=red>r</font>o</font>x",
         u"orox",
         {{0, 1, C, 0x0080FF}, {1, 2, C, 0x0000FF}, {2, 3, C, 0x0080FF}},
         0},
        {u"<font face=Arial>f<font color=#0f0>g</font></font>", u"fg", {{1, 2, C, 0x00FF00}}, 0},
        {u"<font color=nonsense>x</font>", u"x", {}, 0},
        {u"{\\an8}top", u"top", {}, 8},
        {u"{\\an7}{\\an3}first wins", u"first wins", {}, 7},
        {u"{\\i1}a{\\i0}b", u"ab", {{0, 1, I, 0}}, 0},
        {u"<i>a{\\i0}b</i>", u"ab", {{0, 1, I, 0}}, 0},
        {u"{\\b1}x{\\b0}y{\\b700}z", u"xyz", {{0, 1, B, 0}, {2, 3, B, 0}}, 0},
        {u"{\\c&H0000FF&}red{\\c}plain", u"redplain", {{0, 3, C, 0x0000FF}}, 0},
        {u"<font color=blue>{\\1c&HFF00&}g</font>", u"g", {{0, 1, C, 0x00FF00}}, 0},
        {u"{\\an5\\i1}both{\\r}none", u"bothnone", {{0, 4, I, 0}}, 5},
        {u"</i>stray end<i></i>", u"stray end", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        const MarkedText marked = ParseSrtMarkup(c.text);
        EXPECT_EQ(marked.text, c.drawn);
        // Both functions have to remove the same markup, or the spans would point at the wrong
        // characters.
        EXPECT_EQ(marked.text, RemoveSrtMarkup(c.text));
        EXPECT_EQ(marked.markup.alignment, c.alignment);
        // Stops the test on a different count, since the loop below indexes both lists by the
        // expected size.
        ASSERT_EQ(marked.markup.spans.size(), c.spans.size());
        for (size_t i = 0; i < c.spans.size(); ++i) {
            const TextSpan& got = marked.markup.spans[i];
            const TextSpan& want = c.spans[i];
            EXPECT_EQ(got.begin, want.begin) << i;
            EXPECT_EQ(got.end, want.end) << i;
            EXPECT_EQ(got.flags, want.flags) << i;
            // The colour counts only when its flag is set; the other rows merely hold a 0 there.
            if (want.flags & kSpanColour) {
                EXPECT_EQ(got.colour, want.colour) << i;
            }
        }
    }
}

TEST(Utf8FileTest, WholeFileIsChecked) {
    // One byte short of 65536, so that the four-byte character after it begins at offset 65535 and
    // straddles the 64 KiB boundary. A check that judged each block by itself would call it cut
    // off. Two pieces put the invalid byte at offset 131070, where a look at the beginning alone
    // would miss it.
    const std::string piece(65535, 'a');
    const struct {
        const char* name;
        std::string bytes;
        bool utf8;
    } cases[] = {
        {"ascii", "1\nplain\n", true},
        {"two-byte",
         "\xc3\xa7"
         "a",
         true},
        {"four-byte across a read", piece + "\xf0\x9f\x98\x80" + piece, true},
        {"cut at the end", "ok\xe6\x97", false},
        {"latin-1", "caf\xe9", false},
        {"invalid deep in the file", piece + piece + "\xff", false},
        {"overlong", "\xc0\xaf", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xcSubtitleManager manager;
        // The result of Load is not checked, as only the code page chosen for these bytes matters
        // here.
        manager.Load(WriteTempFile("u.srt", c.bytes).c_str());
        EXPECT_EQ(manager.TextCodePage() == CP_UTF8, c.utf8);
    }
}

// Ends just before the last field of the style, its charset number, which AssWithCharset fills in.
const char kStyles[] =
    "[Script Info]\nScriptType: v4.00+\n[V4+ Styles]\n"
    "Style: D,Arial,20,&H0,&H0,&H0,&H0,0,0,0,0,100,100,0,0,1,2,0,2,10,10,10,";
// The single cue runs from 1 to 2 s, like those of the SRT samples, so a lookup at 1500 ms finds
// it.
std::string AssWithCharset(const std::string& charset, const std::string& text) {
    return kStyles + charset + "\nDialogue: 0,0:00:01.00,0:00:02.00,D,,0,0,0,," + text + "\n";
}

// Valid UTF-8 throughout the file decides first. Otherwise an ASS style may name the code page,
// 128 giving 932 and 204 giving 1251, while 0, 1 and the unknown 999 fall back to CP_ACP, as SRT
// does, having no style. A UTF-16 file also reports CP_ACP, though its text is not 8-bit.
TEST(DrawnTextTest, CodePageOfTheFile) {
    const struct {
        const char* name;
        std::string bytes;
        UINT codePage;
    } cases[] = {
        {"a.srt",
         "1\n0:0:1,0 --> 0:0:2,0\n\xc3\x87"
         "a\n",
         CP_UTF8},
        {"b.srt",
         "1\n0:0:1,0 --> 0:0:2,0\n\xc7"
         "a\n",
         CP_ACP},
        {"c.ass", AssWithCharset("128", "\x82\xa0"), 932},
        {"d.ass", AssWithCharset("128", "\xe3\x81\x82"), CP_UTF8},  // UTF-8 wins over the style
        {"e.ass", AssWithCharset("0", "\xe9"), CP_ACP},
        {"f.ass", AssWithCharset("1", "\xe9"), CP_ACP},
        {"g.ass", AssWithCharset("204", "\xcf\xf0\xe8"), 1251},
        {"h.ass", AssWithCharset("999", "\xe9"), CP_ACP},
        {"i.srt", Utf16LeFile(std::string("1\n0:0:1,0 --> 0:0:2,0\nx\n")), CP_ACP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xcSubtitleManager manager;
        ASSERT_TRUE(manager.Load(WriteTempFile(c.name, c.bytes).c_str()));
        EXPECT_EQ(manager.TextCodePage(), c.codePage);
    }
}

// The answer at 1.5 s as the source hands it to the renderer.
std::u16string DrawnAt(const std::string& name, const std::string& bytes) {
    xcVideoSubTitle source;
    // An answer that no case expects, so a failed load shows up by name in the comparison.
    if (!source.manager.Load(WriteTempFile(name, bytes).c_str())) return u"(not loaded)";
    // The narrow and wide answers have separate buffers, and the one filled has to match isUtf16.
    if (source.manager.isUtf16)
        source.lastTextW.Assign(source.manager.GetTextW(1500));
    else
        source.lastText.Assign(source.manager.GetText(1500));
    // True says that the answer is new; with false TextToDraw would return what it drew before.
    return source.TextToDraw(true);
}

TEST(DrawnTextTest, Utf8IsDrawnAsUtf8UnderEveryLocale) {
    const std::string srt =
        "1\n0:0:1,0 --> 0:0:2,0\n\xc3\x87"
        "a marche\xe2\x80\xa6 \xe6\x97\xa5\n";
    for (const char* lang : {"C", "C.UTF-8", "en_US.UTF-8", "fr_FR.UTF-8", "ru_RU.UTF-8",
                             "ja_JP.UTF-8", "zh_TW.UTF-8"}) {
        SCOPED_TRACE(lang);
        LocaleEnvironment locale(lang);
        EXPECT_EQ(DrawnAt("utf8.srt", srt), u"\u00c7a marche\u2026 \u65e5\n");
        // Charset 128 would mean code page 932, but the bytes are valid UTF-8 and so must not be
        // decoded by the style.
        EXPECT_EQ(DrawnAt("utf8.ass", AssWithCharset("128", "{\\b1}\xe6\x97\xa5")), u"\u65e5\n");
    }
}

// The SRT bytes have no style to name a code page, so the locale decides: Cyrillic under ru_RU,
// and \xe9 as an accented e under en_US. The ASS sample follows its own charset and gives Japanese
// even under the Russian locale.
TEST(DrawnTextTest, LegacyTextInTheStyleOrLocaleCodePage) {
    LocaleEnvironment locale("ru_RU.UTF-8");
    const std::string srt = "1\n0:0:1,0 --> 0:0:2,0\n<i>\xcf\xf0\xe8\xe2\xe5\xf2</i>\n";
    EXPECT_EQ(DrawnAt("ru.srt", srt), u"\u041f\u0440\u0438\u0432\u0435\u0442\n");
    EXPECT_EQ(DrawnAt("sjis.ass", AssWithCharset("128", "\x82\xa0")), u"\u3042\n");
    // Declared while the Russian one is still in scope, so the lookup below runs with the later
    // setting.
    LocaleEnvironment english("en_US.UTF-8");
    EXPECT_EQ(DrawnAt("latin.srt", "1\n0:0:1,0 --> 0:0:2,0\ncaf\xe9\n"), u"caf\u00e9\n");
}

// Markup is removed on the way to drawing, from 8-bit and UTF-16 files alike. The manager goes on
// returning the text as the file has it, which the last check relies on.
TEST(DrawnTextTest, MarkupGoesFromSrtOnlyAndTheTableKeepsIt) {
    const std::string srt = "1\n0:0:1,0 --> 0:0:2,0\n<i>{\\an8}a</i>\n";
    EXPECT_EQ(DrawnAt("m.srt", srt), u"a\n");
    EXPECT_EQ(DrawnAt("m16.srt", Utf16LeFile(srt)), u"a\n");
    xcSubtitleManager manager;
    ASSERT_TRUE(manager.Load(WriteTempFile("m.srt", srt).c_str()));
    EXPECT_STREQ(manager.GetText(1500), "<i>{\\an8}a</i>\n");
}

// The drawn text is kept between calls and rebuilt only when the argument is true. Before the
// first such call it is empty, and afterwards a change to lastText has no effect until true is
// passed, so a caller must pass it whenever the answer changes.
TEST(DrawnTextTest, RepeatedAnswerKeepsTheDrawnText) {
    xcVideoSubTitle source;
    ASSERT_TRUE(
        source.manager.Load(WriteTempFile("r.srt", "1\n0:0:1,0 --> 0:0:2,0\n<b>x</b>\n").c_str()));
    EXPECT_EQ(std::u16string(source.TextToDraw(false)), u"");
    source.lastText.Assign(source.manager.GetText(1500));
    EXPECT_EQ(std::u16string(source.TextToDraw(true)), u"x\n");
    source.lastText.Assign("changed without telling");
    EXPECT_EQ(std::u16string(source.TextToDraw(false)), u"x\n");
}

}  // namespace

// A cue longer than a frame could ever show is cut to kMostDrawnUnits
// before it is laid out; a surrogate pair at the cut is not split, and the
// markup keeps only the spans within what is drawn.
TEST(DrawnTextTest, AHugeCueIsCutBeforeItIsDrawn) {
    // After the italic x, the pair's first unit is the last one that fits.
    const std::u16string head(kMostDrawnUnits - 2, u'a');
    // The sizes include the italic x. In the second case x and head fill kMostDrawnUnits - 1
    // units, leaving room for half of the pair, so the whole pair is dropped and the result is one
    // unit short of the limit.
    const struct {
        const char* name;
        std::u16string text;
        size_t drawn;
    } cases[] = {
        {"long", std::u16string(3 * kMostDrawnUnits, u'a'), kMostDrawnUnits},
        {"pair at the cut", head + u"\U0001F600" + u"tail", kMostDrawnUnits - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xcSubtitleManager manager;
        ASSERT_TRUE(manager.Load(
            WriteTempFile("long.srt", Utf16LeFile(u"1\n00:00:01,000 --> 00:00:02,000\n<i>x"
                                                  u"</i>" +
                                                  c.text + u"<b>y</b>\n"))
                .c_str()));
        // The wide lookup is used because the file was written as UTF-16.
        const MarkedText drawn = DrawnMarkedText(manager, manager.GetTextW(1500));
        EXPECT_EQ(drawn.text.size(), c.drawn);
        // Must stop here on a wrong count, as the next line reads the first span.
        ASSERT_EQ(drawn.markup.spans.size(), 1u);  // the italic x; the bold y is cut off
        EXPECT_EQ(drawn.markup.spans[0].end, 1u);
    }
}
