/*
 * Pins down how the 8-bit and the UTF-16 SRT readers turn a file into a table of numbered cues,
 * including malformed input. Most checks write a small temporary file, load it, and compare the
 * whole table as text, so a surplus or missing cue fails as well as a wrong one. The same case
 * table runs through both readers, apart from inputs that they treat differently or that don't
 * carry over to UTF-16. The remaining tests cover what a table can't show: lookups, line pieces,
 * the line limit, and what a parser keeps from one load to the next.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "subtitle/srt/xc_srt_parser.h"
#include "subtitle/srt/xc_srt_parser_u.h"
#include "support/entry_table.h"
#include "support/test_paths.h"

namespace {

using namespace std::string_literals;

using testpaths::Utf16LeFile;
using testpaths::WriteTempFile;

// Works for both readers because each offers Cues() and EntryTable takes either result.
template <typename Parser>
std::string Table(const Parser& parser) {
    return EntryTable(parser.Cues());
}

struct Case {
    // The file is a std::string so that a case can hold NUL bytes. In the expected table a row is
    // number, start and end in milliseconds, then the text with "|" for every line feed and bytes
    // such as EF written as <ef>.
    const char* name;
    std::string file;
    const char* table;  // EntryTable
};

// Digits after the comma are a plain count of milliseconds: "0:0:9,5" is 9005, not 9500. A missing
// time field takes the value of the last one present: "12" reads as 12 h 12 min 12 s, or 43932000,
// and "00:05,000" as 5 min 5 s, or 305000. Numbers wrap at 32 bits: cue 4294967297 is 2^32 + 1 and
// becomes 1, and 596:31:23,648 is 2^31 ms and becomes -2147483648. Rows come out in order of cue
// number, not file order, and a repeated number takes its times from the later block while its
// text is joined.
const Case kCases[] = {
    {"block", "1\n00:00:01,000 --> 00:00:04,000\nFirst line\nSecond\n\n",
     "1 1000 4000 [First line|Second|]\n"},
    {"crlf and blank lines",
     "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n\r\n2\r\n"
     "00:00:03,000 --> 00:00:04,000\r\nB\r\r\n",
     "1 1000 2000 [A|]\n2 3000 4000 [B|]\n"},
    {"spaces-only line adds an empty line", "1\n00:00:01,000 --> 00:00:02,000\nA\n   \nB\n",
     "1 1000 2000 [A||B|]\n"},
    {"three text lines, spaces trimmed", "4\n0:0:1,0 --> 0:0:2,0\n  a  \nb\nc\n",
     "4 1000 2000 [a|b|c|]\n"},
    {"digits-only text line is an index",
     "1\n00:00:01,000 --> 00:00:02,000\nIn the year\n1999\nit ended\n",
     "1 1000 2000 [In the year|]\n1999 1000 2000 [it ended|]\n"},
    {"arrow at position 0 is text", "1\n00:00:01,000 --> 00:00:02,000\n--> x\n",
     "1 1000 2000 [--> x|]\n"},
    {"arrow after the first character makes a timing line",
     "1\n00:00:01,000 --> 00:00:02,000\na\nnot --> time\ny\n", "1 1000 2000 [a|]\n2 0 0 [y|]\n"},
    {"block without index opens the next free cue",
     "3\n00:00:01,000 --> 00:00:02,000\nA\n\n00:00:05,000 --> 00:00:06,000\nB\n",
     "3 1000 2000 [A|]\n4 5000 6000 [B|]\n"},
    {"file without any index line",
     "0:0:1,0 --> 0:0:2,0\nA\n0:0:3,0 --> 0:0:4,0\nB\n\n0:0:5,0 --> 0:0:6,0\nC\n",
     "0 1000 2000 [A|]\n1 3000 4000 [B|]\n2 5000 6000 [C|]\n"},
    {"missing index skips numbers already taken",
     "5\n0:0:9,0 --> 0:0:9,5\nlater\n3\n0:0:1,0 --> 0:0:2,0\nA\n0:0:3,0 --> 0:0:4,0\nB\n"
     "0:0:5,0 --> 0:0:6,0\nC\n",
     "3 1000 2000 [A|]\n4 3000 4000 [B|]\n5 9000 9005 [later|]\n6 5000 6000 [C|]\n"},
    {"missing index after a run joined later skips the whole run",
     "1\n0:0:1,0 --> 0:0:1,1\na\n2\n0:0:2,0 --> 0:0:2,1\nb\n4\n0:0:4,0 --> 0:0:4,1\nd\n"
     "0\n0:0:0,0 --> 0:0:0,1\nz\n0:0:3,0 --> 0:0:3,1\nc\n"
     "0\n0:0:0,0 --> 0:0:0,1\nz\n0:0:5,0 --> 0:0:5,1\ne\n"
     "0\n0:0:0,0 --> 0:0:0,1\nz\n0:0:6,0 --> 0:0:6,1\nf\n",
     "0 0 1 [z|z|z|]\n1 1000 1001 [a|]\n2 2000 2001 [b|]\n3 3000 3001 [c|]\n"
     "4 4000 4001 [d|]\n5 5000 5001 [e|]\n6 6000 6001 [f|]\n"},
    {"missing index above the largest number wraps to the smallest",
     "2147483647\n0:0:1,0 --> 0:0:2,0\nA\n0:0:3,0 --> 0:0:4,0\nB\n",
     "-2147483648 3000 4000 [B|]\n2147483647 1000 2000 [A|]\n"},
    {"a later index may join a numbered cue",
     "1\n0:0:1,0 --> 0:0:2,0\nA\n0:0:3,0 --> 0:0:4,0\nB\n2\n0:0:5,0 --> 0:0:6,0\nC\n",
     "1 1000 2000 [A|]\n2 5000 6000 [B|C|]\n"},
    {"text before the first timing line opens cue 1 after it", "title\n0:0:1,0 --> 0:0:2,0\nA\n",
     "0 0 0 [title|]\n1 1000 2000 [A|]\n"},
    {"consecutive timing lines open nothing", "1\n0:0:1,0 --> 0:0:2,0\n0:0:3,0 --> 0:0:4,0\nA\n",
     "1 3000 4000 [A|]\n"},
    {"repeated cue number collects both blocks",
     "2\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:07,000 --> 00:00:08,000\nB\n",
     "2 7000 8000 [A|B|]\n"},
    {"text before the first index is cue 0", "hello\n5\n00:00:01,000 --> 00:00:02,000\nx\n",
     "0 0 0 [hello|]\n5 1000 2000 [x|]\n"},
    {"utf-8 mark at the start is skipped",
     "\xef\xbb\xbf"
     "1\n00:00:01,000 --> 00:00:02,000\nx\n",
     "1 1000 2000 [x|]\n"},
    {"utf-8 mark elsewhere is text", "1\n00:00:01,000 --> 00:00:02,000\n\xef\xbb\xbfx\n",
     "1 1000 2000 [<ef><bb><bf>x|]\n"},
    {"timing line with no text leaves no entry",
     "1\n00:00:01,000 --> 00:00:02,000\n2\n00:00:03,000 --> 00:00:04,000\nB\n",
     "2 3000 4000 [B|]\n"},
    {"time fields as written",
     "1\n1:2:3,4 --> 1:2:5,4\nx\n2\n0:00:01,000 --> 10:00:02,000\ny\n"
     "3\n00:75:00,000 --> 00:00:01.500\nz\n4\n00:05,000 --> \nw\n",
     "1 3723004 3725004 [x|]\n2 1000 36002000 [y|]\n3 4500000 1500 [z|]\n4 305000 0 [w|]\n"},
    {"seconds end at the first comma or point",
     "1\n00:00:38.500 --> 00:00:40.250\na\n2\n0:0:1.5 --> 0:0:1,5.9\nb\n"
     "3\n0:0:2.1,2 --> 0:0:3.,\nc\n",
     "1 38500 40250 [a|]\n2 1005 1005 [b|]\n3 2001 3000 [c|]\n"},
    {"time without milliseconds has 0 ms",
     "1\n0:00:00 --> 0:00:05\na\n2\n00:00:07 --> 00:00:10,\nb\n3\n12 --> 1:2\nc\n",
     "1 0 5000 [a|]\n2 7000 10000 [b|]\n3 43932000 3722000 [c|]\n"},
    {"end time glued to the arrow loses its first character",
     "1\n00:00:01,000 -->12:00:00,000\nx\n", "1 1000 7200000 [x|]\n"},
    {"leading spaces before an index, tab makes text",
     "  7\n00:00:01,000 --> 00:00:02,000\nx\n\t8\n", "7 1000 2000 [x|\t8|]\n"},
    {"last line without a line feed", "1\n00:00:01,000 --> 00:00:02,000\nlast",
     "1 1000 2000 [last|]\n"},
    {"NUL bytes are left out and the reading goes on",
     "1\n00:00:01,000 --> 00:00:02,000\nkept\n\0also\nst\0\0ill\n\0\n2\n00:00:03,000 --> "
     "00:00:04,000\nlast\n"s,
     "1 1000 2000 [kept|also|still|]\n2 3000 4000 [last|]\n"},
    {"cue numbers and times beyond 32 bits wrap",
     "4294967297\n596:31:23,648 --> 9999999999:0:0,0\nx\n", "1 -2147483648 733155712 [x|]\n"},
    {"cue number 0 and unordered numbers",
     "7\n00:00:01,000 --> 00:00:09,000\nseven\n0\n00:00:02,000 --> 00:00:03,000\nzero\n",
     "0 2000 3000 [zero|]\n7 1000 9000 [seven|]\n"},
};

TEST(SrtParserTest, BuildsTheCueTableFromEightBitFiles) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        xcSrtParser parser;
        ASSERT_TRUE(parser.Load(WriteTempFile("case.srt", c.file).c_str()));
        EXPECT_TRUE(parser.IsLoaded());
        EXPECT_EQ(Table(parser), c.table);
    }
}

// A NUL unit draws nothing: it is left out and the text after it stays,
// in a line, at a line's start and as a run of NUL units in UTF-16.
TEST(SrtParserTest, NulUnitsAreLeftOut) {
    // The lone NUL must close up to "abcd" without a break. The 300 NULs before "ef" must neither
    // add an empty line nor end the reading, which the second cue proves.
    const std::u16string wide = u"1\n00:00:01,000 --> 00:00:02,000\nab"s + u'\0' + u"cd\n" +
                                std::u16string(300, u'\0') + u"ef\n\n2\n00:00:03,000 --> " +
                                u"00:00:04,000\ngh\n";
    xcSrtParserU parser;
    ASSERT_TRUE(parser.Load(WriteTempFile("nul16.srt", Utf16LeFile(wide)).c_str()));
    EXPECT_EQ(Table(parser), "1 1000 2000 [abcd|ef|]\n2 3000 4000 [gh|]\n");
}

TEST(SrtParserTest, UnicodeReaderReadsTheSameFilesAfterItsMark) {
    for (const Case& c : kCases) {
        const std::string& file = c.file;
        // Passed over are cases with a tab or with byte EF, which begins the UTF-8 mark and has no
        // such meaning once widened to a UTF-16 unit. The end time glued to the arrow is also left
        // out, because the two readers answer it differently; EndTextOffsetDiffersBetweenReaders
        // covers it.
        if (file.find_first_of("\x80\xff\t\xef") != std::string::npos ||
            file.find("-->12") != std::string::npos)
            continue;
        SCOPED_TRACE(c.name);
        xcSrtParserU parser;
        ASSERT_TRUE(parser.Load(WriteTempFile("case.srt", Utf16LeFile(file)).c_str()));
        EXPECT_EQ(Table(parser), c.table);
    }
}

TEST(SrtParserTest, UnicodeReaderSkipsASecondMark) {
    // Utf16LeFile puts its own mark in front, so the file begins with two. The second is skipped
    // and "1" is still an index, while the mark before "y" is inside the text and stays.
    const std::u16string marked = u"\uFEFF1\n00:00:01,000 --> 00:00:02,000\nx\n\uFEFFy\n";
    xcSrtParserU parser;
    ASSERT_TRUE(parser.Load(WriteTempFile("marked.srt", Utf16LeFile(marked)).c_str()));
    // Asserted first because at(1) throws when the cue is absent.
    ASSERT_EQ(parser.Cues().size(), 1u);
    EXPECT_EQ(std::u16string(parser.Cues().at(1).text.CStr()), u"x\n\uFEFFy\n");
}

TEST(SrtParserTest, EndTextOffsetDiffersBetweenReaders) {
    const std::string line = "1\n00:00:01,000 -->12:00:00,000\nx\n";
    xcSrtParser narrow;
    xcSrtParserU wide;
    ASSERT_TRUE(narrow.Load(WriteTempFile("a.srt", line).c_str()));
    ASSERT_TRUE(wide.Load(WriteTempFile("b.srt", Utf16LeFile(line)).c_str()));
    // The 8-bit reader loses the first character after the arrow, so "12:00:00,000" becomes
    // "2:00:00,000". The UTF-16 reader keeps it and gets 12 hours.
    EXPECT_EQ(narrow.Cues().at(1).end, 2 * 3600000);
    EXPECT_EQ(wide.Cues().at(1).end, 12 * 3600000);
}

TEST(SrtParserTest, UnicodeTextIsKeptAsCodeUnits) {
    xcSrtParserU parser;
    const std::u16string text =
        u"1\r\n00:00:01,000 --> 00:00:02,000\r\n\u00e9t\u00e9 \U0001F600\r\n";
    ASSERT_TRUE(parser.Load(WriteTempFile("u.srt", Utf16LeFile(text)).c_str()));
    EXPECT_EQ(std::u16string(parser.GetTextW(1500)), u"\u00e9t\u00e9 \U0001F600\n");
    EXPECT_EQ(parser.GetText(1500), nullptr);
}

TEST(SrtParserTest, LongLinesAreReadWhole) {
    // Far longer than one piece of 128 characters, so the pieces have to be joined without line
    // feeds between them.
    const std::string longText(1000, 'x');
    xcSrtParser parser;
    ASSERT_TRUE(parser.Load(
        WriteTempFile("long.srt", "1\n0:0:0,0 --> 0:0:9,0\n" + longText + "\n").c_str()));
    EXPECT_EQ(std::string(parser.GetText(5)), longText + "\n");
    // A line of exactly 128 characters followed by its line feed in the next piece.
    const std::string exact(128, 'y');
    ASSERT_TRUE(parser.Load(
        WriteTempFile("exact.srt", "1\n0:0:0,0 --> 0:0:9,0\n" + exact + "\nz\n").c_str()));
    // The line feed that arrives alone in the second piece must end the line of 128, not count as
    // an empty line before "z".
    EXPECT_EQ(std::string(parser.GetText(5)), exact + "\nz\n");
}

// Gives exactly count line feeds, for a count of 2 or more: two from the index and timing lines,
// then count - 2 text lines. For 20000 that is 2 + 19998.
std::string Lines(int count) {
    std::string s = "1\n00:00:00,000 --> 00:00:01,000\n";
    for (int i = 2; i < count; ++i) s += "x\n";
    return s;
}

TEST(SrtParserTest, AcceptsAtMostTwentyThousandLineFeeds) {
    const std::string exact = Lines(20000);
    xcSrtParser parser;
    ASSERT_TRUE(parser.Load(WriteTempFile("limit.srt", exact).c_str()));
    EXPECT_EQ(parser.Cues().size(), 1u);
    // The limit counts line feeds, not lines, so a last line without one still fits.
    ASSERT_TRUE(parser.Load(WriteTempFile("limit.srt", exact + "tail without line feed").c_str()));
    // The 20001st line feed rejects the whole file, and the cues read up to then are dropped
    // rather than kept as a partial table.
    EXPECT_FALSE(parser.Load(WriteTempFile("limit.srt", exact + "\n").c_str()));
    EXPECT_TRUE(parser.Cues().empty());
    EXPECT_TRUE(parser.IsLoaded());  // an earlier success is never forgotten
    EXPECT_STREQ(parser.GetText(0), "");

    xcSrtParserU wide;
    const std::string over = exact + "\n";
    EXPECT_FALSE(wide.Load(WriteTempFile("limit16.srt", Utf16LeFile(over)).c_str()));
    // This parser has had no successful load, so unlike the one above it reports nothing loaded.
    EXPECT_FALSE(wide.IsLoaded());
}

TEST(SrtParserTest, EmptyFilesAndMissingFiles) {
    xcSrtParser narrow;
    EXPECT_FALSE(narrow.Load(WriteTempFile("empty.srt", "").c_str()));
    EXPECT_FALSE(narrow.Load("/nonexistent/dir/file.srt"));
    EXPECT_FALSE(narrow.IsLoaded());
    // A parser that never loaded still answers its own encoding with an empty string; null is the
    // answer for the other encoding.
    EXPECT_STREQ(narrow.GetText(0), "");
    EXPECT_EQ(narrow.GetTextW(0), nullptr);

    xcSrtParserU wide;
    // A file with nothing but its mark counts as loaded with no cues, whereas the empty 8-bit file
    // above fails.
    EXPECT_TRUE(wide.Load(WriteTempFile("bom.srt", "\xff\xfe").c_str()));
    EXPECT_TRUE(wide.Cues().empty());
    // The literal is split because "\xfe1" would be read as one longer hex escape.
    EXPECT_TRUE(wide.Load(WriteTempFile("odd.srt",
                                        "\xff\xfe"
                                        "1")
                              .c_str()));  // odd byte dropped
    EXPECT_TRUE(wide.Cues().empty());
}

// Cue 1 must be gone afterwards: the table is emptied at a load, not added to.
TEST(SrtParserTest, SecondLoadReplacesTheFirst) {
    xcSrtParser parser;
    ASSERT_TRUE(parser.Load(WriteTempFile("one.srt", "1\n0:0:1,0 --> 0:0:2,0\nA\n").c_str()));
    ASSERT_TRUE(parser.Load(WriteTempFile("two.srt", "2\n0:0:5,0 --> 0:0:6,0\nB\n").c_str()));
    EXPECT_EQ(Table(parser), "2 5000 6000 [B|]\n");
}

}  // namespace
