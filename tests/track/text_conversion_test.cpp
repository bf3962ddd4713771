// The text of decoded tracks as SRT cues: ASS override tags to SRT spans,
// WebVTT cue settings to alignments, and the SRT and ASS files written
// from a track's events.

#include <gtest/gtest.h>

#include "track/ass_text_markup.h"
#include "track/timed_text.h"
#include "track/webvtt_settings.h"
#include "track/webvtt_text.h"

namespace {

// ASS colours are written blue, green, red, so &H00FFFF& must come out as #ffff00. A span never
// switched off stays open in the result, and switching on a style that is already on adds no
// second tag. An override block without its closing brace is dropped to the end of the text.
TEST(AssTextMarkupTest, OverrideTagsBecomeSrtSpans) {
    struct Case {
        const char* ass;
        const char* srt;
    } cases[] = {
        {"plain", "plain"},
        {"{\\i1}a{\\i0} b", "<i>a</i> b"},
        {"{\\b1\\u1}a{\\u0\\b0}", "<b><u>a</u></b>"},
        {"{\\b700}bold{\\b0}", "<b>bold</b>"},
        {"{\\i1}First{\\r} cue", "<i>First</i> cue"},  // mov_text ends its styles so
        {"{\\i1}{\\b1}x{\\r}", "<i><b>x</b></i>"},
        {"{\\c&H00FFFF&}yellow{\\c}", "<font color=\"#ffff00\">yellow</font>"},
        {"{\\1c&HFF0000&}blue", "<font color=\"#0000ff\">blue"},
        {"{\\an8}top", "{\\an8}top"},
        {"a{\\an7}b", "{\\an7}ab"},  // the alignment is the cue's
        {"{\\pos(10,20)\\fs30}text", "text"},
        {"one\\Ntwo\\nthree", "one\ntwo\nthree"},
        {"a\\hb",
         "a\xc2\xa0"
         "b"},
        {"\\{literal\\} \\\\", "{literal} \\"},
        {"{\\i1}repeated{\\i1}open", "<i>repeatedopen"},
        {"unended {\\i1", "unended "},
        {"crlf\r\nend", "crlf\nend"},
    };
    for (const Case& c : cases) EXPECT_EQ(SrtTextFromAssText(c.ass), c.srt) << c.ass;
}

// The eight commas end the fields before the text, so the comma in "Hello, world" belongs to the
// text. Input with fewer commas comes back whole.
TEST(AssTextMarkupTest, TheTextFieldFollowsTheEighthComma) {
    EXPECT_EQ(AssEventText("3,0,Default,,0,0,0,,Hello, world"), "Hello, world");
    EXPECT_EQ(AssEventText("3,0,Default,,0,0,0,,"), "");
    EXPECT_EQ(AssEventText("no fields"), "no fields");
}

// Only a class that names a colour opens a font span, so each closing tag has to be matched to its
// own opening: in the nested case the inner one writes nothing and the outer one writes </font>.
// Entities are decoded without being read as tags, which is why &lt;i&gt; gives a literal <i>.
TEST(WebVttTextTest, CueTextBecomesSrtText) {
    struct Case {
        const char* vtt;
        const char* srt;
    } cases[] = {
        {"plain", "plain"},
        {"<i>a</i> <b>b</b> <u>c</u>", "<i>a</i> <b>b</b> <u>c</u>"},
        {"<c.yellow>gold</c>", "<font color=\"#ffff00\">gold</font>"},
        {"<c.loud.cyan>x</c> <c.loud>y</c>", "<font color=\"#00ffff\">x</font> y"},
        {"<c.red><c.big>nested</c></c>", "<font color=\"#ff0000\">nested</font>"},
        {"</c>stray", "stray"},
        {"<v Roger Bingham>We are</v>", "We are"},
        {"<lang en>hi</lang>", "hi"},
        {"<ruby>漢<rt>kan</rt></ruby>", "漢"},
        {"a <00:00:01.500>b", "a b"},
        {"&lt;i&gt; &amp; &nbsp;", "<i> & \xc2\xa0"},
        {"AT&T", "AT&T"},
        {"line one\r\nline two", "line one\nline two"},
        {"unended <i", "unended "},
    };
    for (const Case& c : cases) EXPECT_EQ(SrtTextFromWebVtt(c.vtt), c.srt) << c.vtt;
}

// Alignments follow the numeric keypad: 1 to 3 at the bottom, 4 to 6 in the middle, 7 to 9 at the
// top. The line setting picks the row and align the column, so "align:right line:0" gives 9. A
// negative line counts from the bottom, and settings without a usable value leave the default of
// 2.
TEST(WebVttSettingsTest, SettingsChooseTheNearestAlignment) {
    struct Case {
        const char* settings;
        int alignment;
    } cases[] = {
        {"", 2},
        {"line:0", 8},
        {"line:0%", 8},
        {"line:50%", 5},
        {"line:90%", 2},
        {"line:-1", 2},
        {"line:3", 8},
        {"line:auto align:start", 1},
        {"align:left line:10%,start", 7},
        {"align:end", 3},
        {"align:right line:0", 9},
        {"align:center position:10% size:50%", 2},
        {"vertical:rl", 2},
        {"line: align:", 2},
        {"line:,start", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(WebVttAlignment(c.settings), c.alignment) << c.settings;
}

// An end of -1 means the end is unknown. The cue at 3000 then runs to the next event's start,
// 4000, even though that event has no text and gets neither a cue nor a number. The last cue has
// no successor and lasts five seconds, from 7000 to 12000.
TEST(TimedTextTest, EventsBecomeAnSrtFileInStartOrder) {
    const std::vector<TimedText> events = {
        {5000, 6500, "second"},
        {1000, 2000, "first\r\n\r\nline"},  // no empty line inside a cue
        {3000, -1, "until the next"},
        {4000, 4500, ""},  // no cue without text
        {7000, -1, "last"},
    };
    EXPECT_EQ(SrtDocument(events),
              "1\n00:00:01,000 --> 00:00:02,000\nfirst\nline\n\n"
              "2\n00:00:03,000 --> 00:00:04,000\nuntil the next\n\n"
              "3\n00:00:05,000 --> 00:00:06,500\nsecond\n\n"
              "4\n00:00:07,000 --> 00:00:12,000\nlast\n\n");
}

// Halves round up: 1234 ms is 123.4 centiseconds and gives .23, while 1235 ms is 123.5 and gives
// .24. A negative time is written as zero.
TEST(TimedTextTest, AssTimesRoundToCentiseconds) {
    EXPECT_EQ(AssTime(0), "0:00:00.00");
    EXPECT_EQ(AssTime(1234), "0:00:01.23");
    EXPECT_EQ(AssTime(1235), "0:00:01.24");
    EXPECT_EQ(AssTime(3723450), "1:02:03.45");
    EXPECT_EQ(AssTime(-5), "0:00:00.00");
}

}  // namespace
