/*
 * Loads whole scripts through the 8-bit and the UTF-16 parser and compares the resulting event
 * tables. Most tests build a script in memory, write it to a temporary file, call Load and print
 * the events as text, and the last ones use real files where a directory of them is present. The
 * parser object carries state between loads: a successful Load marks it loaded for good, and the
 * character set of its last style line stays in force. The table tests therefore create new
 * parsers for each row, while the reload tests keep one on purpose.
 */
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "subtitle/ass/xc_ass_parser.h"
#include "subtitle/ass/xc_ass_parser_u.h"
#include "support/entry_table.h"
#include "support/locale_environment.h"
#include "support/test_paths.h"

namespace {

using namespace std::string_literals;

using testpaths::Utf16LeFile;
using testpaths::WriteTempFile;

// Prints the events of either parser in one form, so that their tables can be compared directly. A
// row such as "1 1000 2000 [Hello world|next same|]" holds the event number, its start and end in
// milliseconds, and its text with | for a line feed.
template <typename Parser>
std::string Table(const Parser& parser) {
    return EntryTable(parser.Events());
}

// Keeps the ANSI code page fixed for scripts that rely on it.
class AssParserTest : public testing::Test {
  protected:
    LocaleEnvironment locale_{"en_US.UTF-8"};
};

// The tables below are built from this string during static initialisation, which runs in order of
// definition within a file, so it has to stay above them. Its style ends in character set 0, so
// cases that start with it do not depend on the locale.
const std::string kAssHeader =
    "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
    "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
    "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
    "Style: Default,Arial,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,"
    "0,0,1,2,2,2,10,10,10,0\n\n[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

// The text is the last field, so it may contain commas. The part before it is 50 characters long,
// which the line-length cases count on.
std::string Dialogue(const std::string& text) {
    return "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,," + text + "\n";
}

// The expected tables of the generated cases.
std::string LongLineTable(const std::string& name) {
    // The case has 300 x, a block of 200 y and a z. The block is removed, so z follows the x
    // directly, which also proves that the end of the long line was read.
    if (name == "long lines are read whole") {
        return "1 1000 2000 [" + std::string(300, 'x') + "z|]\n";
    }
    // With the 50 characters in front, the three lines are 126, 127 and 128 characters long before
    // their line feed, so they fall on both sides of the 128-character piece.
    return "1 1000 2000 [" + std::string(76, 'a') + "|]\n2 1000 2000 [" + std::string(77, 'b') +
           "|]\n3 1000 2000 [" + std::string(78, 'c') + "|]\n";
}

struct ScriptCase {
    const char* name;
    std::string script;
    // The last part of a time counts hundredths, however many digits it has: 0:00:01.5 is 1000 + 5
    // * 10 = 1050, and 0:00:01.500 is 1000 + 500 * 10 = 6000. Unreadable parts count as -1, so a
    // wholly unreadable time is -3600000 - 60000 - 1000 - 10 = -3661010. Sums wrap at 32 bits:
    // 596:31:23.65 is 2147483650, which becomes -2147483646.
    const char* table;  // null: LongLineTable(name)
};

// Scripts in ASCII: read by the 8-bit reader as they are and by the UTF-16
// reader widened, with the same result.
const ScriptCase kScriptCases[] = {
    {"ass v4+ line, commas in the text stay",
     kAssHeader + "Dialogue: 0,0:00:01.00,0:00:04.50,Default,,0,0,0,,Hello, world\n",
     "1 1000 4500 [Hello, world|]\n"},
    {"ssa v4 line",
     "[Script Info]\nScriptType: v4.00\n[Events]\n"
     "Dialogue: Marked=0,0:00:01.00,0:00:03.00,Default,NTP,0000,0000,0000,,Text\n",
     "1 1000 3000 [Text|]\n"},
    {"keys in any case",
     "SCRIPTTYPE: v4.00+\ndialogue: 0,0:00:01.00,0:00:02.00,D,,0,0,0,,a\n"
     "DIALOGUE: 0,0:00:03.00,0:00:04.00,D,,0,0,0,,b\n"
     "DiAlOgUe: 0,0:00:05.00,0:00:06.00,D,,0,0,0,,c\n",
     "1 1000 2000 [a|]\n2 3000 4000 [b|]\n3 5000 6000 [c|]\n"},
    {"space before the colon hides the key, leading spaces do not",
     kAssHeader + "Dialogue : 0,0:00:01.00,0:00:02.00,D,,0,0,0,,hidden\n" +
         "  Dialogue: 0,0:00:03.00,0:00:04.00,D,,0,0,0,,shown  \n",
     "1 3000 4000 [shown|]\n"},
    {"comments and comment events are skipped",
     kAssHeader + ";Dialogue: 0,0:00:01.00,0:00:02.00,D,,0,0,0,,no\n" +
         "  ; Dialogue: 0,0:00:01.00,0:00:02.00,D,,0,0,0,,no\n" +
         "Comment: 0,0:00:01.00,0:00:02.00,D,,0,0,0,,no\n" + Dialogue("yes"),
     "1 1000 2000 [yes|]\n"},
    {"time fields",
     kAssHeader + "Dialogue: 0,1:02:03.04,0:00:01.5,D,,0,0,0,,a\n" +
         "Dialogue: 0,0:00:01.500,0:75:61.00,D,,0,0,0,,b\n" +
         // An unreadable hour takes the minutes' delimiter with it.
         "Dialogue: 0,x,0:00:01.00,D,,0,0,0,,c\n",
     "1 3723040 1050 [a|]\n2 6000 4561000 [b|]\n3 -3599000 -3661010 [c|]\n"},
    {"times beyond 32 bits wrap", kAssHeader + "Dialogue: 0,596:31:23.65,99999:0:0.0,D,,0,0,0,,a\n",
     "1 -2147483646 -780852864 [a|]\n"},
    {"missing effect field",
     kAssHeader + "Dialogue: 0,0:00:01.00,0:00:02.00,D,,0,0,0,Hello\n" +
         "Dialogue: 0,0:00:01.00,0:00:02.00,D,,0,0,0,Hello, world\n",
     "1 1000 2000 [Hello|]\n2 1000 2000 [ world|]\n"},
    {"empty text", kAssHeader + Dialogue(""), "1 1000 2000 [|]\n"},
    {"text is cleaned", kAssHeader + Dialogue("{\\b1}Hello{\\b0} <i>world</i>\\Nnext\\nsame"),
     "1 1000 2000 [Hello world|next same|]\n"},
    {"ass line before any script type drops up to an equals sign", Dialogue("x") + Dialogue("a=b"),
     "1 1000 2000 [x|]\n2 -3661010 -3661010 [b|]\n"},
    {"script type needs text before 4.00",
     "ScriptType:4.00+\n" + Dialogue("a=b") + "ScriptType: v4.00+\n" + Dialogue("a=b") +
         "ScriptType: 4.00\n" + Dialogue("a=b"),
     "1 -3661010 -3661010 [b|]\n2 1000 2000 [a=b|]\n3 -3661010 -3661010 [b|]\n"},
    {"events numbered across comments and styles",
     kAssHeader + Dialogue("1") + "; note\n" + Dialogue("2") +
         "Style: Top,Arial,20,0,0,0,0,0,0,0,0,100,100,0,0,1,2,2,8,10,10,10,0\n" + Dialogue("3"),
     "1 1000 2000 [1|]\n2 1000 2000 [2|]\n3 1000 2000 [3|]\n"},
    {"crlf line ends", "ScriptType: v4.00+\r\n" + Dialogue("a\r\r") + Dialogue("b\r"),
     "1 1000 2000 [a|]\n2 1000 2000 [b|]\n"},
    {"long lines are read whole",
     kAssHeader + Dialogue(std::string(300, 'x') + "{" + std::string(200, 'y') + "}z"), nullptr},
    {"lines around the 128-character piece size",
     Dialogue(std::string(76, 'a')) + Dialogue(std::string(77, 'b')) +
         Dialogue(std::string(78, 'c')),
     nullptr},
    {"unterminated last line is read",
     kAssHeader + "Dialogue: 0,0:00:01.00,0:00:02.00,D,,0,0,0,,last", "1 1000 2000 [last|]\n"},
    {"unterminated last line loses its carriage return",
     kAssHeader + "Dialogue: 0,0:00:01.00,0:00:02.00,D,,0,0,0,,last\r", "1 1000 2000 [last|]\n"},
    {"NUL bytes are left out and the script goes on",
     kAssHeader + Dialogue("a") + "\0"s + Dialogue("b") + Dialogue("c\0\0d"s),
     "1 1000 2000 [a|]\n2 1000 2000 [b|]\n3 1000 2000 [cd|]\n"},
    {"blank and space-only lines", "\n\n   \n" + kAssHeader + "\n\n" + Dialogue("a"),
     "1 1000 2000 [a|]\n"},
};

TEST_F(AssParserTest, ScriptsInBothEncodings) {
    for (const auto& c : kScriptCases) {
        SCOPED_TRACE(c.name);
        // New parsers for each row keep the character set of one script's style from steering the
        // next.
        xcAssParser narrow;
        ASSERT_TRUE(narrow.Load(WriteTempFile("case.ass", c.script).c_str()));
        xcAssParserU wide;
        ASSERT_TRUE(wide.Load(WriteTempFile("case_u.ass", Utf16LeFile(c.script)).c_str()));
        EXPECT_EQ(Table(narrow), c.table ? std::string(c.table) : LongLineTable(c.name));
        // The wide table is held against the narrow one, which the line before has already checked
        // against the expected text.
        EXPECT_EQ(Table(wide), Table(narrow));
    }
}

// Style lines set the character set in which the 8-bit reader steps over
// double-byte characters: 83 7D is a Shift-JIS character whose second byte is
// a closing brace, so "{\x83\x7D}x" cleans to "x" under character set 128 and
// to "}x" otherwise.
struct StyleCase {
    const char* name;
    std::string script;
    // True when the script should leave character set 128 in force for its dialogue line, which
    // then reads "x" and not "}x".
    bool shiftJis;
};

// Used by the table below while it is initialised, so it must be defined first.
const std::string kSjisBlock = Dialogue("{\x83\x7D}x");

// The field that holds the encoding depends on the style version: 17 for version 3, 18 for v4 and
// 23 for v4+. A v4 line read as version 3 yields its 17th field, 0, and a v4+ line yields 2, so
// neither selects Shift-JIS. A v4+ line with only 22 fields still works, because the last field
// has no delimiter after it and is read a second time as the 23rd.
const StyleCase kStyleCases[] = {
    {"ass v4+ style, field 23",
     "[V4+ Styles]\nStyle: D,A,20,0,0,0,0,0,0,0,0,100,100,0,0,1,2,2,2,10,10,10,128\n" + kSjisBlock,
     true},
    {"section header in any case",
     "  [v4+ STYLES]  \nStyle: D,A,20,0,0,0,0,0,0,0,0,100,100,0,0,1,2,2,2,10,10,10,128\n" +
         kSjisBlock,
     true},
    {"header with text after it is no header: field 17 is taken",
     "[V4+ Styles] x\nStyle: D,A,20,0,0,0,0,0,0,0,0,100,100,0,0,1,2,2,2,10,10,10,128\n" +
         kSjisBlock,
     false},
    {"version 3 reads field 17", "Style: D,A,20,0,0,0,0,0,0,2,2,2,10,10,10,0,128\n" + kSjisBlock,
     true},
    {"ssa v4 style, field 18",
     "[V4 Styles]\nStyle: D,A,20,0,0,0,0,0,0,1,2,2,2,10,10,10,0,128\n" + kSjisBlock, true},
    {"ssa v4 style read as version 3 takes AlphaLevel",
     "Style: D,A,20,0,0,0,0,0,0,1,2,2,2,10,10,10,0,128\n" + kSjisBlock, false},
    {"script type sets the style version",
     "ScriptType: v4.00\nStyle: D,A,20,0,0,0,0,0,0,1,2,2,2,10,10,10,0,128\n" + kSjisBlock, true},
    {"script type after the styles changes nothing for them",
     "Style: D,A,20,0,0,0,0,0,0,1,2,2,2,10,10,10,0,128\nScriptType: v4.00\n" + kSjisBlock, false},
    {"style stopping after MarginV repeats it",
     "[V4+ Styles]\nStyle: D,A,20,0,0,0,0,0,0,0,0,100,100,0,0,1,2,2,2,10,10,128\n" + kSjisBlock,
     true},
    {"encoding in hexadecimal",
     "[V4+ Styles]\nStyle: D,A,20,0,0,0,0,0,0,0,0,100,100,0,0,1,2,2,2,10,10,10,&H80\n" + kSjisBlock,
     true},
    {"fields after the encoding are not read",
     "[V4+ Styles]\nStyle: D,A,20,0,0,0,0,0,0,0,0,100,100,0,0,1,2,2,2,10,10,10,128,0,x\n" +
         kSjisBlock,
     true},
    {"the last style line counts, whatever style a line names",
     "[V4+ Styles]\nStyle: Default,A,20,0,0,0,0,0,0,0,0,100,100,0,0,1,2,2,2,10,10,10,0\n"
     "Style: Top,A,20,0,0,0,0,0,0,0,0,100,100,0,0,1,2,2,2,10,10,10,128\n" +
         kSjisBlock,
     true},
    {"each line is cleaned with the style before it",
     "[V4+ Styles]\nStyle: Top,A,20,0,0,0,0,0,0,0,0,100,100,0,0,1,2,2,2,10,10,10,128\n"
     "Style: Default,A,20,0,0,0,0,0,0,0,0,100,100,0,0,1,2,2,2,10,10,10,0\n" +
         kSjisBlock,
     false},
    {"unreadable encoding gives the ANSI code page",
     "[V4+ Styles]\nStyle: D,A,20,0,0,0,0,0,0,0,0,100,100,0,0,1,2,2,2,10,10,10,abc\n" + kSjisBlock,
     false},
    {"no style line: DEFAULT_CHARSET, the ANSI code page", kSjisBlock, false},
};

TEST_F(AssParserTest, StyleEncodingSteersCleaning) {
    for (const auto& c : kStyleCases) {
        SCOPED_TRACE(c.name);
        xcAssParser parser;
        ASSERT_TRUE(parser.Load(WriteTempFile("style.ass", c.script).c_str()));
        EXPECT_EQ(Table(parser), c.shiftJis ? "1 1000 2000 [x|]\n" : "1 1000 2000 [}x|]\n"s);
    }
}

// One parser is used throughout, to show which part of the state follows the locale and which
// stays with the parser.
TEST_F(AssParserTest, StyleEncodingSurvivesLoads) {
    xcAssParser parser;
    {
        LocaleEnvironment japanese("ja_JP.UTF-8");
        // No style has been read yet, so the character set is still the default one and the
        // Japanese code page decides.
        ASSERT_TRUE(parser.Load(WriteTempFile("none.ass", kSjisBlock).c_str()));
        EXPECT_EQ(Table(parser), "1 1000 2000 [x|]\n");  // the ANSI code page is now 932
    }
    const std::string styled =
        "[V4+ Styles]\nStyle: D,A,20,0,0,0,0,0,0,0,0,100,100,0,0,1,2,2,2,10,10,10,128\n";
    // This script has a style and no events. Load still succeeds, and it leaves 128 in the parser.
    ASSERT_TRUE(parser.Load(WriteTempFile("styled.ass", styled).c_str()));
    ASSERT_TRUE(parser.Load(WriteTempFile("none.ass", kSjisBlock).c_str()));
    // A fresh parser gives "}x" for this script under the fixture's locale, as the last style case
    // shows. The "x" here comes from the 128 that the load before left behind.
    EXPECT_EQ(Table(parser), "1 1000 2000 [x|]\n");
}

TEST_F(AssParserTest, TheUtf16ReaderIgnoresCharacterSets) {
    // The wide reader meets both a style with set 128 and a \fe code, and removes the two blocks
    // as usual, leaving b and d.
    const std::string script =
        "[V4+ Styles]\nStyle: D,A,20,0,0,0,0,0,0,0,0,100,100,0,0,1,2,2,2,10,10,10,128\n" +
        Dialogue("{\\fe128 a}b{c}d");
    xcAssParserU parser;
    ASSERT_TRUE(parser.Load(WriteTempFile("u.ass", Utf16LeFile(script)).c_str()));
    EXPECT_EQ(Table(parser), "1 1000 2000 [bd|]\n");
}

TEST_F(AssParserTest, Utf16UnitsAreKeptAsStored) {
    // "Dialogue: ...,{\b1}" then U+3042, U+1F600 as a surrogate pair, and a
    // unit whose low byte is a brace (U+307B).
    std::string bytes =
        Utf16LeFile(kAssHeader + "Dialogue: 0,0:00:01.00,0:00:02.00,D,,0,0,0,,{\\b1}");
    // Units are stored low byte first, so 42 30 is U+3042 and 3D D8 00 DE is the pair D83D DE00.
    // The s suffix keeps the zero bytes, at which a plain literal would end. The header text above
    // has no line feed, so these units continue its dialogue line.
    bytes += "\x42\x30"s + "\x3d\xd8\x00\xde"s + "\x7b\x30"s + "\n\0"s;
    xcAssParserU parser;
    ASSERT_TRUE(parser.Load(WriteTempFile("units.ass", bytes).c_str()));
    EXPECT_EQ(Table(parser), "1 1000 2000 [<3042><d83d><de00><307b>|]\n");
    EXPECT_EQ(parser.GetTextW(1500), std::u16string(u"\u3042\U0001F600\u307B\n"));
    // The wide parser offers its text only through GetTextW and answers GetText with null; the
    // 8-bit parser does the reverse.
    EXPECT_EQ(parser.GetText(1500), nullptr);
}

// Dialogue lines and blank lines alternate, beginning with a dialogue line, so 20000 lines hold
// 10000 events. Blank lines count towards the limit as well.
std::string Lines(int count) {
    std::string script;
    for (int i = 0; i < count; ++i) script += i % 2 ? "\n" : Dialogue("x");
    return script;
}

TEST_F(AssParserTest, LineLimit) {
    struct Case {
        const char* name;
        std::string script;
        bool loads;
    };
    // The limit is 20000 lines that end in a line feed. An unterminated line after them is still
    // read and does not make the load fail.
    const Case cases[] = {
        {"20000 lines", Lines(20000), true},
        {"20001 lines", Lines(20001), false},
        {"20000 lines and an unterminated one",
         Lines(20000) + "Dialogue: 0,0:0:0.0,0:0:0.0,,,0,0,0,,y", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xcAssParser narrow;
        EXPECT_EQ(narrow.Load(WriteTempFile("limit.ass", c.script).c_str()), c.loads);
        // The comparison adds 1 for the unterminated last line, giving 10001 events in the third
        // case. A load that hits the limit keeps none of the events read before it.
        EXPECT_EQ(narrow.Events().size(), c.loads ? 10000u + (c.script.back() != '\n') : 0u);
        EXPECT_EQ(narrow.IsLoaded(), c.loads);
        xcAssParserU wide;
        EXPECT_EQ(wide.Load(WriteTempFile("limit_u.ass", Utf16LeFile(c.script)).c_str()), c.loads);
        EXPECT_EQ(wide.Events().size(), narrow.Events().size());
    }
}

// The steps build on one another: the same parser goes from never loaded through two good loads to
// a failed one, so their order matters.
TEST_F(AssParserTest, LoadFailuresAndReloads) {
    xcAssParser parser;
    EXPECT_FALSE(parser.IsLoaded());
    // Before any load the text is an empty string and not null, so a caller can use it without a
    // check.
    EXPECT_EQ(parser.GetText(0), std::string());
    EXPECT_FALSE(parser.Load(WriteTempFile("empty.ass", "").c_str()));
    EXPECT_FALSE(parser.Load("/nonexistent/dir/x.ass"));
    EXPECT_FALSE(parser.IsLoaded());

    ASSERT_TRUE(parser.Load(
        WriteTempFile("first.ass", kAssHeader + Dialogue("one") + Dialogue("two")).c_str()));
    // Both events cover 1000, their start time included, and their texts are joined in script
    // order, each ending in its own line feed.
    EXPECT_STREQ(parser.GetText(1000), "one\ntwo\n");
    EXPECT_EQ(parser.GetTextW(1000), nullptr);
    ASSERT_TRUE(parser.Load(
        WriteTempFile("second.ass", "Dialogue: 0,0:00:05.00,0:00:06.00,D,,0,0,0,,three\n")
            .c_str()));
    EXPECT_EQ(Table(parser), "1 5000 6000 [three|]\n");
    // The events of the first script are gone: a load replaces the table and does not add to it.
    EXPECT_STREQ(parser.GetText(1000), "");

    // A failing Load empties the table and leaves the parser loaded.
    EXPECT_FALSE(parser.Load(WriteTempFile("limit.ass", Lines(20001)).c_str()));
    // IsLoaded tells that some load has succeeded, not that the latest one did, so a caller has to
    // look at the result of Load itself.
    EXPECT_TRUE(parser.IsLoaded());
    EXPECT_TRUE(parser.Events().empty());
    EXPECT_STREQ(parser.GetText(5500), "");

    xcAssParserU wide;
    // A file holding only the byte order mark is a valid script without events, while one of zero
    // bytes fails to load.
    EXPECT_TRUE(wide.Load(WriteTempFile("bom.ass", "\xff\xfe").c_str()));
    EXPECT_TRUE(wide.Events().empty());
    EXPECT_FALSE(wide.Load(WriteTempFile("empty_u.ass", "").c_str()));
    EXPECT_TRUE(wide.IsLoaded());
}

// Gives bare file names in the order the directory yields them, which is not sorted. A directory
// that cannot be opened gives an empty list.
std::vector<std::string> RealScripts(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* entry = readdir(d)) {
            const std::string name = entry->d_name;
            // The length check comes first, since substr would throw on a name shorter than four
            // characters. It also leaves out a file named just ".ass".
            if (name.size() > 4 && (name.substr(name.size() - 4) == ".ass" ||
                                    name.substr(name.size() - 4) == ".ssa")) {
                names.push_back(name);
            }
        }
        closedir(d);
    }
    return names;
}

bool StartsWithByteOrderMark(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char mark[2] = {};
    in.read(mark, 2);
    // A file shorter than two bytes counts as having no mark. Both sides of the comparison are
    // char, so it works whether char is signed or not.
    return in.gcount() == 2 && mark[0] == '\xff' && mark[1] == '\xfe';
}

TEST_F(AssParserTest, RealScriptsLoad) {
    const std::string dir = testpaths::RealSubtitlesDir();
    if (dir.empty()) GTEST_SKIP() << "no real subtitle files";
    for (const auto& name : RealScripts(dir)) {
        SCOPED_TRACE(name);
        const std::string path = dir + "/" + name;
        xcAssParser narrow;
        xcAssParserU wide;
        // The mark decides which parser reads the file. The cast gives both branches the common
        // base type, without which the conditional could not bind the reference.
        IParser& parser = StartsWithByteOrderMark(path) ? static_cast<IParser&>(wide) : narrow;
        ASSERT_TRUE(parser.Load(path.c_str()));
        // The address tells which of the two parsers was loaded; the other one is still empty.
        const size_t events = &parser == &wide ? wide.Events().size() : narrow.Events().size();
        EXPECT_GT(events, 0u);
    }
}

// The UTF-16 copy holds the same script: the same events, unit for byte.
TEST_F(AssParserTest, RealUtf16CopyMatchesOriginal) {
    const std::string dir = testpaths::RealSubtitlesDir();
    if (dir.empty()) GTEST_SKIP() << "no real subtitle files";
    xcAssParser narrow;
    xcAssParserU wide;
    ASSERT_TRUE(narrow.Load((dir + "/jso_test.ass").c_str()));
    ASSERT_TRUE(wide.Load((dir + "/derived_jso_test_utf16le.ass").c_str()));
    EXPECT_EQ(narrow.Events().size(), 40u);  // its last line has no line feed
    EXPECT_EQ(Table(wide), Table(narrow));
    const std::string table = Table(narrow);
    // No opening brace is left anywhere in the table, so every override block in the script was
    // found and removed.
    EXPECT_EQ(table.find('{'), std::string::npos);
    EXPECT_NE(table.find("[And the last thing on the programme, an animated rectangular "),
              std::string::npos);
}

// A real SSA v4 script without a final line feed: its last event is kept,
// and its soft break \n becomes a space.
TEST_F(AssParserTest, RealSsaLastLine) {
    const std::string dir = testpaths::RealSubtitlesDir();
    if (dir.empty()) GTEST_SKIP() << "no real subtitle files";
    xcAssParser parser;
    ASSERT_TRUE(parser.Load((dir + "/astisub_example-in.ssa").c_str()));
    // Has to be an ASSERT: on an empty table the rbegin() below would have nothing to point at.
    ASSERT_EQ(parser.Events().size(), 6u);
    // The events are ordered by number, so the last entry is the last dialogue line. The stored
    // text carries the line feed that the parser puts after it.
    EXPECT_STREQ(parser.Events().rbegin()->second.text.CStr(),
                 "(computer playing electronic melody)\n");
}

}  // namespace
