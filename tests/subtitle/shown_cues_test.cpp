// The cues on screen one by one: the lookup of the shown entries, and the
// source that hands them to the renderer each with its own markup.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/utf16_text.h"
#include "subtitle/xc_subtitle_manager.h"
#include "subtitle/xc_video_sub_title.h"
#include "support/test_paths.h"

namespace {

using testpaths::Utf16LeFile;

// Cue 9 starts first but comes last by key; cue 2 ends as cue 5 starts.
const char kSrt[] =
    "9\n00:00:01,000 --> 00:00:09,000\nlate key\n\n"
    "2\n00:00:02,000 --> 00:00:04,000\n<i>open italic\n\n"
    "5\n00:00:04,000 --> 00:00:06,000\nplain\n";
const char kAss[] =
    "[Script Info]\nScriptType: v4.00+\n\n[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 0,0:00:01.00,0:00:09.00,Default,,0,0,0,,first line\n"
    "Dialogue: 0,0:00:02.00,0:00:04.00,Default,,0,0,0,,second line\n";

std::string Write(const std::string& dir, const std::string& name, const std::string& bytes) {
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// "KEY:TEXT" for each shown cue, line feeds as |.
std::string Listed(const std::vector<ShownCue>& cues) {
    std::string out;
    for (const ShownCue& cue : cues) {
        std::string text = cue.textW ? Utf16ToUtf8(cue.textW) : std::string(cue.text);
        for (char& c : text) c = c == '\n' ? '|' : c;
        out += (out.empty() ? "" : " ") + std::to_string(cue.key) + ":" + text;
    }
    return out;
}

TEST(ShownCuesTest, EachShownEntryWithItsKeyInKeyOrderEndExcluded) {
    const std::string dir = testpaths::MakeTempDir();
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::pair<int64_t, std::string>> expected;
    } files[] = {
        {"a.srt",
         kSrt,
         {{1500, "9:late key|"},
          {3000, "2:<i>open italic| 9:late key|"},
          {4000, "5:plain| 9:late key|"},
          {9000, ""}}},
        {"u.srt",
         Utf16LeFile(kSrt),
         {{3999, "2:<i>open italic| 9:late key|"}, {4000, "5:plain| 9:late key|"}}},
        {"a.ass", kAss, {{2500, "1:first line| 2:second line|"}, {4000, "1:first line|"}}},
        {"u.ass", Utf16LeFile(kAss), {{2500, "1:first line| 2:second line|"}}},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        xcSubtitleManager manager;
        ASSERT_TRUE(manager.Load(Write(dir, file.name, file.bytes).c_str()));
        std::vector<ShownCue> cues;
        for (const auto& [time, listed] : file.expected) {
            ASSERT_TRUE(manager.GetShownCues(time, &cues)) << time;
            EXPECT_EQ(Listed(cues), listed) << time;
        }
        // A negative time answers nothing and leaves the last answer.
        EXPECT_FALSE(manager.GetShownCues(-1, &cues));
        EXPECT_EQ(Listed(cues), file.expected.back().second);
    }
    xcSubtitleManager none;
    std::vector<ShownCue> cues;
    EXPECT_FALSE(none.GetShownCues(1000, &cues)) << "no file chosen";
}

// Markup is read once per cue, when it comes on screen, and reaches no
// other cue.
TEST(ShownCuesTest, EachCueKeepsItsOwnMarkupWhileOthersComeAndGo) {
    const std::string dir = testpaths::MakeTempDir();
    xcVideoSubTitle source;
    ASSERT_TRUE(source.manager.Load(Write(dir, "a.srt", kSrt).c_str()));
    bool changed = false;
    const DrawnCues* drawn = source.CuesToDraw(3000, &changed);
    ASSERT_NE(drawn, nullptr);
    EXPECT_TRUE(changed);
    ASSERT_EQ(drawn->Cues().size(), 2u);
    const DrawnCues::Cue& open = drawn->Cues()[0];
    EXPECT_EQ(Utf16ToUtf8(open.drawn.text.c_str()), "open italic\n");
    ASSERT_EQ(open.drawn.markup.spans.size(), 1u);
    EXPECT_EQ(open.drawn.markup.spans[0].flags, kSpanItalic);
    EXPECT_TRUE(drawn->Cues()[1].drawn.markup.Empty()) << "the italic stops with its cue";
    const char16_t* lateText = drawn->Cues()[1].drawn.text.c_str();

    source.CuesToDraw(3500, &changed);
    EXPECT_FALSE(changed) << "the same cues";
    drawn = source.CuesToDraw(4000, &changed);
    EXPECT_TRUE(changed);
    ASSERT_EQ(drawn->Cues().size(), 2u);
    EXPECT_EQ(drawn->Cues()[0].key, 5);
    EXPECT_TRUE(drawn->Cues()[0].drawn.markup.Empty());
    EXPECT_EQ(drawn->Cues()[1].drawn.text.c_str(), lateText) << "the cue that stays is kept";
    EXPECT_EQ(source.CuesToDraw(-5, &changed), nullptr);
    EXPECT_FALSE(changed);
}

// However many cues a file shows at once, a bounded number is drawn, and
// a frame that shows the same ones again changes nothing.
TEST(ShownCuesTest, ManyCuesAtOnceAreBoundedAndStayUnchanged) {
    const std::string dir = testpaths::MakeTempDir();
    for (const size_t length : {size_t{4}, size_t{3000}}) {
        SCOPED_TRACE(length);
        std::string srt;
        for (int i = 1; i <= 200; ++i) {
            srt += std::to_string(i) + "\n00:00:01,000 --> 00:00:09,000\n" +
                   std::string(length, 'x') + "\n\n";
        }
        xcVideoSubTitle source;
        ASSERT_TRUE(source.manager.Load(Write(dir, "many.srt", srt).c_str()));
        bool changed = false;
        const DrawnCues* drawn = source.CuesToDraw(2000, &changed);
        ASSERT_NE(drawn, nullptr);
        EXPECT_TRUE(changed);
        size_t units = 0;
        for (const DrawnCues::Cue& cue : drawn->Cues()) units += cue.drawn.text.size();
        EXPECT_LE(drawn->Cues().size(), kMostDrawnCues);
        EXPECT_LT(units, kMostDrawnUnits + length + 1);
        EXPECT_EQ(drawn->Cues().size(),
                  length == 4 ? kMostDrawnCues : kMostDrawnUnits / length + 1);
        source.CuesToDraw(2040, &changed);
        EXPECT_FALSE(changed);
    }
}

// Where a cue goes follows from the cues on screen when it came, and from
// where those went: they are listed beside it, not shown.
TEST(ShownCuesTest, CuesThatPlacedTheShownOnesAreListedNotShown) {
    const std::string dir = testpaths::MakeTempDir();
    const char chain[] =
        "1\n00:00:00,000 --> 00:00:02,000\nfirst\n\n"
        "2\n00:00:01,000 --> 00:00:04,000\nsecond\n\n"
        "3\n00:00:03,000 --> 00:00:06,000\nthird\n\n"
        "4\n00:00:04,000 --> 00:00:05,000\nunder the third\n\n"
        "5\n00:00:07,000 --> 00:00:08,000\nalone\n";
    xcSubtitleManager manager;
    ASSERT_TRUE(manager.Load(Write(dir, "chain.srt", chain).c_str()));
    const struct {
        int64_t time;
        const char* listed;  // KEY+ shown, KEY- not
    } cases[] = {
        {500, "1+"}, {1500, "1+ 2+"}, {4500, "1- 2- 3+ 4+"}, {5500, "1- 2- 3+"}, {7500, "5+"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        std::vector<ShownCue> cues;
        ASSERT_TRUE(manager.GetShownCues(c.time, &cues));
        manager.AddPlacingCues(&cues, kMostDrawnCues);
        std::string listed;
        for (const ShownCue& cue : cues)
            listed +=
                (listed.empty() ? "" : " ") + std::to_string(cue.key) + (cue.shown ? "+" : "-");
        EXPECT_EQ(listed, c.listed);
    }
}

}  // namespace
