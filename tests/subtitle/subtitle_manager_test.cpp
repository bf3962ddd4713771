#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/utf16_text.h"
#include "subtitle/xc_subtitle_manager.h"
#include "subtitle/xc_video_sub_title.h"
#include "support/test_paths.h"

namespace {

// One cue from 1000 to 2000 ms. kAss holds the same times and text, so the same lookups and
// expected answers serve both formats.
const char kSrt[] = "1\n00:00:01,000 --> 00:00:02,000\nhello\n";
// The text is the tenth field, after nine commas, matching the order in the Format line.
const char kAss[] =
    "[Script Info]\nScriptType: v4.00+\n\n[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,hello\n";

using testpaths::Utf16LeFile;

class SubtitleManagerTest : public ::testing::Test {
  protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = dir_ + "/" + name;
        const size_t slash = path.rfind('/');
        // Creates the one directory level that "subs.old/movie" needs. For a plain name the
        // directory exists already, mkdir fails, and the result is ignored.
        mkdir(path.substr(0, slash).c_str(), 0755);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The framework builds a new fixture object for every test, so files of one test don't meet
    // those of another.
    const std::string dir_ = testpaths::MakeTempDir();
};

TEST_F(SubtitleManagerTest, ChoosesByMarkAndCaseSensitiveExtension) {
    // The encoding flag is separate from the result: "notes.txt" fails for its extension, yet its
    // mark has been read and utf16 is true. FF FE alone selects UTF-16; a file starting with FE FF
    // goes to the 8-bit reader. A point in a directory name, as in "subs.old/movie", gives no
    // extension, and a file of one byte is too short to get a format.
    struct Case {
        const char* name;
        std::string bytes;
        bool result;
        int32_t format;
        bool utf16;
    } cases[] = {
        {"movie.srt", kSrt, true, FORMAT_SRT, false},
        {"movie.srt", Utf16LeFile(kSrt), true, FORMAT_SRT_U, true},
        {"movie.ass", kAss, true, FORMAT_ASS, false},
        {"movie.ssa", kAss, true, FORMAT_ASS, false},
        {"movie.ass", Utf16LeFile(kAss), true, FORMAT_ASS_U, true},
        {"movie.ssa", Utf16LeFile(kAss), true, FORMAT_ASS_U, true},
        {"movie.en.srt", kSrt, true, FORMAT_SRT, false},
        {"big-endian.srt", "\xfe\xff" + std::string(kSrt), true, FORMAT_SRT, false},
        {"utf8-mark.srt", "\xef\xbb\xbf" + std::string(kSrt), true, FORMAT_SRT, false},
        {"movie.SRT", kSrt, false, FORMAT_NONE, false},
        {"movie.Ass", kAss, false, FORMAT_NONE, false},
        {"movie.srt.", kSrt, false, FORMAT_NONE, false},
        {"movie", kSrt, false, FORMAT_NONE, false},
        {"subs.old/movie", kSrt, false, FORMAT_NONE, false},
        {"notes.txt", Utf16LeFile(kSrt), false, FORMAT_NONE, true},
        {"one-byte.srt", "1", false, FORMAT_NONE, false},
        {"empty.srt", "", false, FORMAT_NONE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new manager for each row, since the flag and an earlier success would otherwise carry
        // over into the next one.
        xcSubtitleManager manager;
        const std::string path = Write(c.name, c.bytes);
        EXPECT_EQ(manager.Load(path.c_str()), c.result);
        EXPECT_EQ(manager.ActiveFormat(), c.format);
        EXPECT_EQ(manager.isUtf16, c.utf16);
        EXPECT_EQ(manager.IsLoaded(), c.result);
    }
}

TEST_F(SubtitleManagerTest, ExtensionsInAnyCaseWhenAsked) {
    for (const auto& [name, format] : std::vector<std::pair<std::string, int32_t>>{
             {"movie.SRT", FORMAT_SRT}, {"movie.Ass", FORMAT_ASS}, {"movie.sSa", FORMAT_ASS}}) {
        SCOPED_TRACE(name);
        const std::string path = Write(name, format == FORMAT_SRT ? kSrt : kAss);
        xcSubtitleManager manager;
        EXPECT_FALSE(manager.Load(path.c_str())) << "byte for byte unless asked";
        // The same manager is used again, which shows that the setting is consulted at load time
        // and that the failed attempt does not stand in the way.
        manager.extensionAnyCase = true;
        EXPECT_TRUE(manager.Load(path.c_str()));
        EXPECT_EQ(manager.ActiveFormat(), format);
    }
}

TEST_F(SubtitleManagerTest, ForwardsLookupsToTheChosenParserOnly) {
    xcSubtitleManager manager;
    EXPECT_FALSE(manager.IsLoaded());
    // Before any load there is no chosen parser, so both lookups answer null.
    EXPECT_EQ(manager.GetText(1500), nullptr);
    EXPECT_EQ(manager.GetTextW(1500), nullptr);

    ASSERT_TRUE(manager.Load(Write("a.srt", kSrt).c_str()));
    EXPECT_STREQ(manager.GetText(1500), "hello\n");
    // An empty string means that no cue is active at this time; null on the next line means that
    // the time itself, being negative, is refused.
    EXPECT_STREQ(manager.GetText(2500), "");
    EXPECT_EQ(manager.GetText(-1), nullptr);
    EXPECT_EQ(manager.GetTextW(1500), nullptr);

    ASSERT_TRUE(manager.Load(Write("u.srt", Utf16LeFile(kSrt)).c_str()));
    // The 8-bit parser loaded earlier must no longer answer once the UTF-16 one is chosen.
    EXPECT_EQ(manager.GetText(1500), nullptr);
    EXPECT_EQ(std::u16string(manager.GetTextW(1500)), u"hello\n");
}

// The lookup counts an entry in at its end time; what is shown stops just
// before it, in every parser.
TEST_F(SubtitleManagerTest, ShownTextEndsJustBeforeTheEndTime) {
    for (const auto& [name, bytes] :
         std::vector<std::pair<std::string, std::string>>{{"a.srt", kSrt},
                                                          {"u.srt", Utf16LeFile(kSrt)},
                                                          {"a.ass", kAss},
                                                          {"u.ass", Utf16LeFile(kAss)}}) {
        SCOPED_TRACE(name);
        xcSubtitleManager manager;
        ASSERT_TRUE(manager.Load(Write(name, bytes).c_str()));
        // Picks the slot by encoding and gives UTF-8 in both cases, so one set of expected strings
        // fits all four files. The wrong slot would be null, from which no string can be built.
        auto shown = [&](int64_t time) {
            return manager.isUtf16 ? Utf16ToUtf8(manager.GetShownTextW(time))
                                   : std::string(manager.GetShownText(time));
        };
        EXPECT_EQ(shown(1000), "hello\n");
        // With an end of 2000 ms, 1999 is the last time shown. At 2000 the plain lookup still
        // finds the cue, while the shown text is already empty.
        EXPECT_EQ(shown(1999), "hello\n");
        EXPECT_EQ(shown(2000), "");
        EXPECT_EQ(manager.isUtf16 ? Utf16ToUtf8(manager.GetTextW(2000))
                                  : std::string(manager.GetText(2000)),
                  "hello\n");
        EXPECT_EQ(manager.isUtf16 ? static_cast<const void*>(manager.GetShownText(1500))
                                  : static_cast<const void*>(manager.GetShownTextW(1500)),
                  nullptr)
            << "the other encoding's slot answers null";
    }
}

// Entries that carry their own times (a track's events) keep them to the
// millisecond, their text is never taken for timing or index lines, and
// an ASS event's fields and override tags are read as a file's are.
TEST_F(SubtitleManagerTest, EntriesKeepTheirOwnTimesAndText) {
    struct Case {
        int32_t syntax;
        std::string header;
        TimedEntry entry;
        const char* shown;
        UINT codePage;
    };
    const std::string header =
        "[Script Info]\nScriptType: v4.00+\n[V4+ Styles]\nFormat: Name, Fontname, Fontsize, "
        "PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, "
        "StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
        "MarginL, MarginR, MarginV, Encoding\nStyle: Default,Arial,20,&H00FFFFFF,&H00FFFFFF,"
        "&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,0,2,10,10,10,0\n[Events]\n";
    const Case cases[] = {
        {FORMAT_SRT,
         "",
         {1004, 1015, "2\r\n  00:00:01,000 --> 00:00:02,000 \n"},
         "2\n00:00:01,000 --> 00:00:02,000\n",
         CP_UTF8},
        {FORMAT_ASS,
         header,
         {1004, 1015, "7,0,Default,,0,0,0,,{\\i1}Hi,\\Nthere"},
         "Hi,\nthere\n",
         CP_UTF8},
        {FORMAT_SRT, "", {1004, 1015, "caf\xe9"}, "caf\xe9\n", CP_ACP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.text);
        xcSubtitleManager manager;
        ASSERT_TRUE(manager.LoadEntries(c.syntax, c.header, {c.entry}));
        EXPECT_EQ(manager.ActiveFormat(), c.syntax);
        EXPECT_EQ(manager.TextCodePage(), c.codePage);
        EXPECT_EQ(std::string(manager.GetShownText(1003)), "");
        EXPECT_EQ(std::string(manager.GetShownText(1004)), c.shown);
        EXPECT_EQ(std::string(manager.GetShownText(1014)), c.shown);
        EXPECT_EQ(std::string(manager.GetShownText(1015)), "");
    }
}

TEST_F(SubtitleManagerTest, MarkIsKeptUntilTwoBytesAreRead) {
    xcSubtitleManager manager;
    ASSERT_TRUE(manager.Load(Write("u.srt", Utf16LeFile(kSrt)).c_str()));
    ASSERT_TRUE(manager.isUtf16);
    // An empty path, a missing file and a file of one byte all fail before two bytes are
    // available, so the flag from the UTF-16 load stays. Format and loaded state are reset even
    // so.
    for (const std::string& path :
         {std::string(), dir_ + "/missing.srt", Write("short.srt", "x")}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(manager.Load(path.c_str()));
        EXPECT_TRUE(manager.isUtf16);
        EXPECT_EQ(manager.ActiveFormat(), FORMAT_NONE);
        EXPECT_FALSE(manager.IsLoaded());
    }
    // Kept out of the loop because a std::string can't hold a null path.
    EXPECT_FALSE(manager.Load(nullptr));
    EXPECT_TRUE(manager.isUtf16);
    EXPECT_FALSE(manager.Load(Write("plain.txt", kSrt).c_str()));
    EXPECT_FALSE(manager.isUtf16);  // set from the bytes: the name was the reason
}

// The three line feeds of kSrt and 20000 more make 20003, above the parser's limit of 20000.
std::string TooManyLines() {
    std::string s = kSrt;
    for (int i = 0; i < 20000; ++i) s += "\n";
    return s;
}

TEST_F(SubtitleManagerTest, RejectedFileKeepsItsFormatAndEarlierSuccess) {
    const std::string tooLong = Write("long.srt", TooManyLines());
    xcSubtitleManager fresh;
    EXPECT_FALSE(fresh.Load(tooLong.c_str()));
    // The extension chose the parser before it rejected the file, so the format stays SRT, unlike
    // the failures that end in FORMAT_NONE.
    EXPECT_EQ(fresh.ActiveFormat(), FORMAT_SRT);
    EXPECT_FALSE(fresh.IsLoaded());

    xcSubtitleManager reused;
    ASSERT_TRUE(reused.Load(Write("good.srt", kSrt).c_str()));
    EXPECT_FALSE(reused.Load(tooLong.c_str()));
    EXPECT_EQ(reused.ActiveFormat(), FORMAT_SRT);
    EXPECT_TRUE(reused.IsLoaded());  // the parser's earlier success stands
    // The rejected load has emptied the table, so the earlier "hello" is gone. The answer is an
    // empty string, not null, because a parser is still chosen.
    EXPECT_STREQ(reused.GetText(1500), "");
}

// A new source must have no last text in either encoding, so that nothing seems to have been shown
// before the first load.
TEST(VideoSubTitleTest, StartsEmptyWithNothingLoaded) {
    xcVideoSubTitle source;
    EXPECT_TRUE(source.lastText.IsEmpty());
    EXPECT_TRUE(source.lastTextW.IsEmpty());
    EXPECT_FALSE(source.manager.IsLoaded());
    EXPECT_EQ(source.manager.ActiveFormat(), FORMAT_NONE);
}

}  // namespace
