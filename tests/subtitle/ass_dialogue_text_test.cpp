/*
 * Checks how override blocks, angle tags, drawings and line codes are taken out of a dialogue
 * line. Fixed tables go through CleanDialogueText, and the 8-bit table goes through ReferenceClean
 * too, so that the generated texts can then be compared against a reference held to the same
 * answers. What counts as a brace depends on the character set, on \fe codes and, for sets that
 * name no code page, on the process locale. That locale is shared state: the fixture sets it, and
 * some tests put another LocaleEnvironment on top for a scope.
 */
#include "subtitle/ass/ass_dialogue_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "support/locale_environment.h"
#include "support/reference_clean.h"

namespace {

// Pins the ANSI code page for the cases whose character set names none.
class AssDialogueText : public testing::Test {
  protected:
    // As a fixture member it is built before each test body and destroyed after it, so a
    // LocaleEnvironment declared inside a test always nests within this one.
    LocaleEnvironment locale_{"en_US.UTF-8"};
};

// The text passes through c_str(), so a case holding a NUL would be cut there. The result is
// copied into a std::string before the temporary that CStr() points into is gone.
std::string Clean(const std::string& text, int32_t charset, bool utf8 = false) {
    return CleanDialogueText(xcString(text.c_str()), charset, utf8).CStr();
}

struct CleanCase {
    const char* name;
    int32_t charset;
    std::string text;
    std::string cleaned;
};

// Some literals are split after \x7B or \x83 because a hex escape swallows following hex digits,
// such as b or C. Under set 128 the bytes 83 7B form one character, so "A\x83{b}C" has no opening
// brace and stays; under 0 the block {b} goes and "A\x83C" is left. Removals also change what
// follows: in "{\fe12<>8\x83<>" dropping the first pair makes \fe128, 83 then takes the next < as
// its second byte, and the last pair stays.
const CleanCase kCleanCases[] = {
    {"override blocks", 0, "{\\b1}Hello{\\b0} world", "Hello world"},
    {"hard line break", 0, "{\\pos(10,20)}A\\NB", "A\nB"},
    {"angle tags", 0, "<i>Hi</i>", "Hi"},
    {"unclosed brace stays", 0, "a{b", "a{b"},
    {"block ends at first closing brace", 0, "{a{b}c}d", "c}d"},
    {"lone angle bracket stays", 0, "x < y", "x < y"},
    {"angle pair removed", 0, "x < y > z", "x  z"},
    {"soft break and hard space become spaces", 0, "a\\nb\\h", "a b "},
    {"line codes after blocks are removed", 0, "{\\b1}a\\N\\nb\\hc", "a\n b c"},
    {"drawing between p1 and p0 is removed", 0, "A{\\p1}m 0 0 l 100 0 100 100{\\p0}B", "AB"},
    {"drawing runs to the end of the text", 0, "A{\\an7\\p2}m 0 0 l 9 9", "A"},
    {"drawing over several blocks", 0, "{\\p1}m 0 0{\\c&HFF&}l 1 1{\\p0}x", "x"},
    {"last p code of a block counts", 0, "{\\p1\\p0}kept{\\p0\\p3}gone", "kept"},
    {"p0 and pos and pbo start no drawing", 0, "{\\p0}a{\\pos(1,2)}b{\\pbo5}c", "abc"},
    {"p followed by zeros is p0", 0, "{\\p00}a", "a"},
    {"p10 is above zero", 0, "{\\p10}m 1 1{\\p0}z", "z"},
    {"drawing ends at an unclosed brace", 0, "{\\p1}m 0 0{\\p0", ""},
    {"angle tags in a drawing are no blocks", 0, "{\\p1}m <0> 0{\\p0}<i>t</i>", "t"},
    {"drawing text with a double-byte brace", 128, "{\\p1}\x83\x7B{\\p0}x", "x"},
    {"several \\N", 0, "a\\N\\Nb\\N", "a\n\nb\n"},
    {"brace inside angle tag", 0, "<a{b>c}d", "<ad"},
    {"empty", 0, "", ""},
    // Shift-JIS: 83 7B and 83 7D are characters whose second byte is a brace.
    {"sjis 7B not a brace", 128,
     "A\x83\x7B"
     "b}C",
     "A\x83\x7B"
     "b}C"},
    {"sjis 7B is a brace in 1252", 0,
     "A\x83\x7B"
     "b}C",
     "A\x83"
     "C"},
    {"sjis 7D does not close", 128, "{\x83\x7D}x", "x"},
    {"sjis 7D closes in 1252", 0, "{\x83\x7D}x", "}x"},
    {"sjis lead byte at the end", 128, "ab{c}\x83", "ab\x83"},
    {"gbk", 134, "{\xC4\x7D}x", "x"},
    {"hangul", 129, "{\xB0\x7D}x", "x"},
    {"big5", 136, "{\xA4\x7D}x", "x"},
    {"johab", 130, "{\x88\x7D}x", "x"},
    {"johab non-lead", 130, "{\xD4\x7D}x", "}x"},
    // \fe switches the code page inside its block.
    {"fe selects sjis", 0, "{\\fe128 \x83\x7D}x", "x"},
    {"fe selects 1252", 128, "{\\fe0 \x83\x7D}x", "}x"},
    {"fe without digits keeps the charset", 128, "{\\fe \x83\x7D}x", "x"},
    {"fe without digits, 1252", 0, "{\\fe \x83\x7D}x", "}x"},
    {"fe outside a block is text", 0, "\\fe128 \x83\x7D}x", "\\fe128 \x83\x7D}x"},
    {"fe of an unknown set gives the ANSI code page", 128, "{\\fe7 \x83\x7D}x", "}x"},
    {"fe digits saturate", 128, "{\\fe99999999999999999999 \x83\x7D}x", "}x"},
    {"fe at position 2 is not read", 0, "\\fe128{\x83\x7D}x", "\\fe128}x"},
    {"fe at the very end", 0, "{\\fe", "{\\fe"},
    // A removed block no longer steers the searches after it.
    {"removed fe block stops steering", 0, "{\\fe128}\x83\x7B}y", "\x83y"},
    // Removing an angle tag joins \f and e into a code that then counts.
    {"fe formed by a removal", 0, "{\\f<x>e128 \x83<>", "{\\fe128 \x83<>"},
    // Removing an angle tag joins digits to a \fe code: the number changes.
    {"fe digits joined by a removal", 128, "{\\fe<>0\x83<>", "{\\fe0\x83"},
    {"fe digits extended by a removal", 0, "{\\fe12<>8\x83<>", "{\\fe128\x83<>"},
};

TEST_F(AssDialogueText, CleanDialogueText) {
    for (const auto& c : kCleanCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Clean(c.text, c.charset), c.cleaned);
        // The reference must give the same answers here, because CleaningMatchesWholeTextSearches
        // relies on it with no expected text of its own.
        EXPECT_EQ(ReferenceClean(c.text, c.charset), c.cleaned);
    }
}

TEST_F(AssDialogueText, UnknownCharsetUsesAnsiCodePage) {
    {
        LocaleEnvironment japanese("ja_JP.UTF-8");
        // Sets 1 and -1 fall back to the locale's code page. Under the Japanese one 83 7D is a
        // single character, so the block runs to the second } and "x" is left.
        EXPECT_EQ(Clean("{\x83\x7D}x", 1), "x");
        EXPECT_EQ(Clean("{\x83\x7D}x", -1), "x");
        // Set 0 names its own code page, so the locale has no say: the first 7D closes the block
        // and the second stays as text.
        EXPECT_EQ(Clean("{\x83\x7D}x", 0), "}x");
    }
    LocaleEnvironment plain("C");
    EXPECT_EQ(Clean("{\x83\x7D}x", 1), "}x");
}

// UTF-8 text steps over no double-byte characters, whatever the locale's
// code page, the style's character set or a \fe code name: in Shift-JIS
// the last byte of "ナ" (E3 83 8A) is a lead byte that would hide a brace.
TEST_F(AssDialogueText, Utf8TextHasNoLeadBytes) {
    LocaleEnvironment japanese("ja_JP.UTF-8");
    struct Case {
        int32_t charset;
        std::string text;
        std::string cleaned;
    };
    const Case cases[] = {
        {1, "\xE3\x83\x8A{\\i0} and Latin", "\xE3\x83\x8A and Latin"},
        {128, "\xE3\x83\x8A{\\i0}x", "\xE3\x83\x8Ax"},
        {0, "{\\fe128}\xE3{b}x", "\xE3x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Clean(c.text, c.charset, true), c.cleaned);
    }
    // Without the utf8 flag the same text must come out differently: E3 pairs with 83, 8A pairs
    // with {, and the block is not removed. This shows that the first case really depends on the
    // flag.
    EXPECT_NE(Clean(cases[0].text, 1), cases[0].cleaned);
}

TEST_F(AssDialogueText, FindTagChar) {
    struct Case {
        const char* text;
        char ch;
        int32_t from;
        int32_t charset;
        int32_t found;
    };
    // Results are byte offsets, or -1 when nothing is found, and a negative start counts as 0. In
    // "{\fe128\x83}}" the byte 83 sits at 7 and takes the } at 8 with it, so the answer is 9. In
    // "{\fe128}\x83}" the } at 7 directly follows the digits and is found.
    const Case cases[] = {
        {"ab{c}", '{', 0, 0, 2},
        {"ab{c}", '{', 3, 0, -1},
        {"ab{c}", '}', 2, 0, 4},
        {"{}{}", '{', 1, 0, 2},
        {"\x83{x{", '{', 0, 128, 3},
        {"\x83{x{", '{', 0, 0, 1},
        {"\x83{x{", '{', -5, 0, 1},
        {"{\\fe128\x83}}", '}', 0, 0, 9},
        {"{\\fe128}\x83}", '}', 1, 0, 7},
        {"a}", '}', 0, 0, 1},
        {"", '{', 0, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.ch << " " << c.from);
        EXPECT_EQ(FindTagChar(xcString(c.text), c.ch, c.from, c.charset), c.found);
    }
}

// The linear cleaning against the whole-text searches on generated texts
// built from the characters that matter.
TEST_F(AssDialogueText, CleaningMatchesWholeTextSearches) {
    // '\x7B' and '\x7D' are the braces again, which makes them twice as likely as the other
    // characters. 0x88 is a lead byte in both Shift-JIS and Johab, 0x83 only in Shift-JIS. There
    // is no p, so drawings are covered by the fixed table alone.
    const char alphabet[] = {'{', '}', '<', '>',    '\\',   'f',    'e', '1', '2',
                             '8', '0', ' ', '\x83', '\x7B', '\x7D', 'a', 'N', '\x88'};
    const int32_t charsets[] = {0, 128, 130, 1, -1};
    // The fixed seed and the plain modulo below give the same texts on every run, so a failing
    // round can be repeated.
    std::mt19937 random(20240611);
    for (int round = 0; round < 40000; ++round) {
        std::string text(random() % (round % 2 ? 40 : 12), ' ');
        for (char& c : text) c = alphabet[random() % sizeof alphabet];
        const int32_t charset = charsets[random() % 5];
        SCOPED_TRACE(testing::Message() << "charset " << charset << " text " << text);
        // ASSERT stops at the first mismatch instead of reporting up to 40000 of them.
        ASSERT_EQ(Clean(text, charset), ReferenceClean(text, charset));
    }
}

// Lines of a megabyte made of nothing but blocks clean in linear time.
TEST_F(AssDialogueText, LongLinesOfBlocks) {
    struct Case {
        std::string unit;
        std::string cleanedUnit;
    };
    // The last unit is a Shift-JIS character under set 128, so a megabyte of it must come back
    // untouched although half its bytes equal a brace.
    const Case cases[] = {
        {"{}", ""}, {"<>", ""}, {"{\\fe128}", ""}, {"{\\b1}a", "a"}, {"\x83\x7B", "\x83\x7B"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        std::string text;
        std::string expected;
        while (text.size() < (1u << 20)) {
            text += c.unit;
            expected += c.cleanedUnit;
        }
        EXPECT_EQ(Clean(text, 128), expected);
    }
}

// This overload takes no character set, so the test needs no locale fixture. U+307D has the low
// byte 7D and still must not close a block, even after \fe128.
TEST(CleanDialogueTextW, PlainCodeUnits) {
    struct Case {
        std::u16string text;
        std::u16string cleaned;
    };
    const Case cases[] = {
        {u"{\\b1}Hello{\\b0} world", u"Hello world"},
        {u"{\\pos(10,20)}A\\NB", u"A\nB"},
        {u"<i>Hi</i>", u"Hi"},
        {u"a{b", u"a{b"},
        {u"{a{b}c}d", u"c}d"},
        {u"x < y > z", u"x  z"},
        {u"a\\nb\\hc", u"a b c"},
        {u"A{\\p1}m 0 0 l 100 0{\\p0}B", u"AB"},
        {u"A{\\p1}m 0 0", u"A"},
        {u"{\\pos(1,2)}a{\\p0}b", u"ab"},
        {u"{\\fe128 \u307D}x", u"x"},
        {u"\U0001F600{x}\u30DC", u"\U0001F600\u30DC"},
        {u"\uFF5B\uFF5D", u"\uFF5B\uFF5D"},  // full-width braces are not tags
    };
    for (const auto& c : cases) {
        const xcWString cleaned = CleanDialogueText(xcWString(c.text.c_str()));
        EXPECT_EQ(std::u16string(cleaned.CStr()), c.cleaned);
    }
    std::u16string text;
    while (text.size() < (1u << 20)) text += u"{}";
    EXPECT_TRUE(CleanDialogueText(xcWString(text.c_str())).IsEmpty());
}

}  // namespace
