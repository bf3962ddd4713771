/*
 * Pins down the edge behaviour of the two string classes by running the same tables of cases
 * through both. Wide turns a case's text into the UTF-16 class and Narrow brings the result back,
 * so one expected literal serves both. The tests share no state. What only one class can show,
 * such as signed bytes or surrogate pairs, is checked outside the tables.
 */
#include "subtitle/xc_string.h"

#include <gtest/gtest.h>

#include <string>

#include "subtitle/xc_wstring.h"

namespace {

// Runs each case on both classes: the 8-bit one with the ASCII text and the
// UTF-16 one with the same text widened.
xcWString Wide(const std::string& s) {
    // The range constructor converts char by char without decoding. A byte of 0x80 or above would
    // not become the matching UTF-16 text, so table texts must stay ASCII.
    std::u16string w(s.begin(), s.end());
    return xcWString(w.c_str());
}
std::string Narrow(const xcWString& w) {
    std::string s;
    // The loop goes by Length(), so a wrong length shows up as well as wrong text. The cast keeps
    // the low 8 bits: 0x0141 would come back as 'A'.
    for (int32_t i = 0; i < w.Length(); ++i) s += static_cast<char>(w.CharAt(i));
    return s;
}

struct CutCase {
    const char* text;
    char op;  // 'L' Left(a), 'R' Right(a), 'M' Mid(a, b)
    int32_t a;
    int32_t b;
    const char* expected;
};

TEST(StringCutTest, LeftRightMidFollowTheirRulesOutsideTheString) {
    // A count beyond the text gives an empty result from Left and Right instead of being clamped,
    // and Right also refuses the full length: on eight characters Left(8) is the whole text but
    // Right(8) is empty. Mid clamps a count that is too large, takes -1 as "to the end" and gives
    // nothing for -2. In the INT32_MAX row, start plus count would overflow int32_t if it were
    // added before clamping.
    const CutCase cases[] = {
        {"abcdefgh", 'L', 0, 0, ""},
        {"abcdefgh", 'L', 8, 0, "abcdefgh"},
        {"abcdefgh", 'L', 9, 0, ""},
        {"abcdefgh", 'L', -1, 0, ""},
        {"abcdefgh", 'L', 3, 0, "abc"},
        {"abcdefgh", 'R', 3, 0, "fgh"},
        {"abcdefgh", 'R', 7, 0, "bcdefgh"},
        {"abcdefgh", 'R', 8, 0, ""},
        {"abcdefgh", 'R', 9, 0, ""},
        {"abcdefgh", 'R', -1, 0, ""},
        {"abcdef", 'M', 2, -1, "cdef"},
        {"abcdef", 'M', 2, 10, "cdef"},
        {"abcdef", 'M', 2, 2, "cd"},
        {"abcdef", 'M', 2, 0, ""},
        {"abcdef", 'M', 2, -2, ""},
        {"abcdef", 'M', -1, 2, ""},
        {"abcdef", 'M', 6, 1, ""},
        {"abcdef", 'M', 7, 1, ""},
        {"", 'M', 0, -1, ""},
        {"", 'L', 0, 0, ""},
        {"abcdef", 'M', 1, INT32_MAX, "bcdef"},
    };
    for (const CutCase& c : cases) {
        // The rows share the same assertion lines, so the trace is what names the failing row.
        SCOPED_TRACE(std::string(c.text) + " " + c.op + " " + std::to_string(c.a) + "," +
                     std::to_string(c.b));
        xcString s(c.text);
        xcWString w = Wide(c.text);
        std::string got, gotW;
        switch (c.op) {
            case 'L':
                // The result is copied into a std::string within the statement, so the later
                // checks don't depend on how long the returned object lives.
                got = s.Left(c.a).CStr(), gotW = Narrow(w.Left(c.a));
                break;
            case 'R':
                got = s.Right(c.a).CStr(), gotW = Narrow(w.Right(c.a));
                break;
            default:
                got = s.Mid(c.a, c.b).CStr(), gotW = Narrow(w.Mid(c.a, c.b));
        }
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(gotW, c.expected);
    }
}

TEST(StringSearchTest, FindAndFindChar) {
    struct Case {
        const char* text;
        const char* needle;
        // The first match counts, so "cd" in "abcdcd" is at 2 and not 4. An empty needle is found
        // at 0 even in an empty text, and -1 means not found.
        int32_t expected;
    } cases[] = {
        {"abcdcd", "cd", 2}, {"abc", "", 0},   {"", "", 0},       {"", "a", -1},
        {"ab", "abc", -1},   {"abc", "x", -1}, {"abc", "abc", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.needle);
        EXPECT_EQ(xcString(c.text).Find(xcString(c.needle)), c.expected);
        EXPECT_EQ(Wide(c.text).Find(Wide(c.needle)), c.expected);
    }
    const xcWString w = Wide("xaxbx");
    // The result counts from the start of the text, not from the start position: the x after index
    // 3 is at 4. A start at the length or below zero finds nothing.
    EXPECT_EQ(w.FindChar(u'x', 3), 4);
    EXPECT_EQ(w.FindChar(u'x', 0), 0);
    EXPECT_EQ(w.FindChar(u'x', 5), -1);
    EXPECT_EQ(w.FindChar(u'x', -1), -1);
    EXPECT_EQ(w.FindChar(u'y', 0), -1);
}

TEST(StringEditTest, TrimIsDigitsRemoveSpacesReplaceAll) {
    struct Case {
        const char* text;
        char op;  // 'l' TrimLeft, 'r' TrimRight, 's' RemoveSpaces, 'n' ReplaceAll "\N" -> "\n"
        const char* expected;
    } cases[] = {
        {"   x ", 'l', "x "},
        {"   x ", 'r', "   x"},
        {"    ", 'l', ""},
        {"    ", 'r', ""},
        {"\tx", 'l', "\tx"},
        {"x\t", 'r', "x\t"},
        {"  ab cd ef", 's', "abcd ef"},
        {"ab cd ef", 's', "abcd ef"},
        {"abc", 's', "abc"},
        {"   ", 's', ""},
        {"a\\Nb\\Nc", 'n', "a\nb\nc"},
        {"\\N\\N", 'n', "\n\n"},
        {"abc", 'n', "abc"},
        {"", 'n', ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + c.op);
        // These operations edit the object in place, so each row needs fresh strings. Trimming
        // takes spaces but leaves tabs. RemoveSpaces is expected to drop leading spaces and the
        // first space after the first word, while a later one stays: "ab cd ef" becomes "abcd ef".
        xcString s(c.text);
        xcWString w = Wide(c.text);
        switch (c.op) {
            case 'l':
                s.TrimLeft(), w.TrimLeft();
                break;
            case 'r':
                s.TrimRight(), w.TrimRight();
                break;
            case 's':
                s.RemoveSpaces(), w.RemoveSpaces();
                break;
            default:
                // The pattern is two characters, a backslash and N, and the replacement is one, so
                // the text shrinks: "a\Nb\Nc" goes from seven characters to five.
                s.ReplaceAll(xcString("\\N"), xcString("\n"));
                w.ReplaceAll(Wide("\\N"), Wide("\n"));
        }
        EXPECT_STREQ(s.CStr(), c.expected);
        EXPECT_EQ(Narrow(w), c.expected);
    }
    // The inserted replacement is not searched again, and an empty pattern
    // changes nothing.
    xcString grow("aa");
    grow.ReplaceAll(xcString("a"), xcString("aa"));
    EXPECT_STREQ(grow.CStr(), "aaaa");
    grow.ReplaceAll(xcString(""), xcString("x"));
    EXPECT_STREQ(grow.CStr(), "aaaa");

    // An empty text is not digits, and neither a sign nor a leading space is accepted. Leading
    // zeros are.
    for (const char* t : {"", "-1", "1a", " 1"}) {
        EXPECT_FALSE(xcString(t).IsDigits()) << t;
        EXPECT_FALSE(Wide(t).IsDigits()) << t;
    }
    EXPECT_TRUE(xcString("007").IsDigits());
    EXPECT_TRUE(Wide("007").IsDigits());
}

TEST(StringValueTest, CharAtCompareEqualsToLowerAssign) {
    xcString s("abc");
    EXPECT_EQ(s.CharAt(0), 'a');
    // Index 3 is the terminator's place. Positions outside the text also read as 0.
    EXPECT_EQ(s.CharAt(3), 0);
    EXPECT_EQ(s.CharAt(-1), 0);
    EXPECT_EQ(s.CharAt(4), 0);
    // The byte 0xE9 is 233, which read as signed is 233 - 256 = -23. Code that compares CharAt
    // with values above 127 must convert to unsigned first.
    EXPECT_EQ(xcString("\xe9").CharAt(0), static_cast<signed char>(-23));
    // One code point, U+1F600, stored as a surrogate pair. Length and CharAt work in code units,
    // so it counts as two.
    const char16_t high[] = {0xD83D, 0xDE00, 0};
    xcWString emoji(high);
    EXPECT_EQ(emoji.Length(), 2);
    EXPECT_EQ(emoji.CharAt(0), 0xD83D);

    EXPECT_TRUE(s.Equals("abc"));
    EXPECT_FALSE(s.Equals("ab"));
    EXPECT_TRUE(s.Equals(xcString("abc")));
    // The results are exactly -1, 0 and 1, and a prefix sorts before the longer text.
    EXPECT_EQ(s.Compare("abd"), -1);
    EXPECT_EQ(s.Compare("abc"), 0);
    EXPECT_EQ(s.Compare("ab"), 1);
    EXPECT_EQ(s.Compare("abcd"), -1);
    EXPECT_EQ(xcString("\xe9").Compare("a"), 1);  // bytes compare unsigned
    EXPECT_EQ(Wide("abc").Compare(u"abd"), -1);

    xcString upper("ABC xyZ");
    EXPECT_STREQ(upper.ToLower().CStr(), "abc xyz");
    xcString withZero;
    withZero.Append("AB");
    const char zeroed[] = {'C', 0, 'D', 0};
    withZero.Append(zeroed);  // appends up to the zero: "ABC"
    EXPECT_EQ(withZero.Length(), 3);
    const char16_t wideZero[] = {u'X', 0};
    xcWString w(u"ÄB");
    w.Append(wideZero);
    EXPECT_EQ(w.ToLower().Length(), 3);
    // Reading w itself after the call shows that ToLower changes the object as well as returning a
    // string.
    EXPECT_EQ(w.CharAt(0), u'Ä');  // only A to Z change
    EXPECT_EQ(w.CharAt(1), u'b');

    xcString copy(s);
    copy.Append("d");
    EXPECT_STREQ(s.CStr(), "abc");
    EXPECT_STREQ(copy.CStr(), "abcd");
    // Assigning a string to itself must keep the text, which an Assign that cleared its buffer
    // first would lose.
    copy.Assign(copy);
    EXPECT_STREQ(copy.CStr(), "abcd");
    copy.Assign("z");
    EXPECT_STREQ(copy.CStr(), "z");
    copy.Clear();
    EXPECT_TRUE(copy.IsEmpty());
    // EXPECT_STREQ tells a null pointer from "", so a cleared string must still give a valid C
    // string.
    EXPECT_STREQ(copy.CStr(), "");
    EXPECT_STREQ(xcString(static_cast<const char*>(nullptr)).CStr(), "");
}

}  // namespace
