/*
 * Checks the helpers that cut a script line into fields and read numbers from them, in their 8-bit
 * and UTF-16 forms. NextField and ReadIntField take the line by reference and shorten it, so
 * successive calls walk through the fields, while ScanInt only reads a number from a text. The
 * same rows run through both widths, which must agree.
 */
#include "subtitle/ass/ass_fields.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Copies char by char, which suits the ASCII rows here; a byte from 0x80 up could be sign-extended
// where char is signed.
std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Keeps only the low byte of a unit, so it reverses Widen for ASCII and nothing wider.
std::string Narrow(const xcWString& text) {
    std::string out;
    for (int32_t i = 0; i < text.Length(); ++i) out += static_cast<char>(text.CharAt(i));
    return out;
}

TEST(AssNextField, CutsFieldsFromTheFront) {
    struct Case {
        const char* line;
        char delimiter;
        const char* field;
        const char* rest;
    };
    const Case cases[] = {
        {"a,b,c", ',', "a", "b,c"},
        {"   a ,b", ',', "a ", "b"},  // leading spaces go, spaces before the delimiter stay
        {"a,", ',', "a", ""},
        {",b", ',', "", "b"},
        {"  ", ',', "", ""},
        {"", ',', "", ""},
        {"last", ',', "last", "last"},  // no delimiter: the line stays for the next call
        {"  last", ',', "last", "last"},
        {"Marked=0,x", '=', "Marked", "0,x"},
        {"0,x", '=', "0,x", "0,x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The call changes its argument, so the 8-bit and the wide check each start from a fresh
        // copy of the line.
        xcString line(c.line);
        EXPECT_STREQ(NextField(line, c.delimiter).CStr(), c.field);
        EXPECT_STREQ(line.CStr(), c.rest);

        xcWString wide(Widen(c.line).c_str());
        EXPECT_EQ(Narrow(NextField(wide, char16_t(c.delimiter))), c.field);
        EXPECT_EQ(Narrow(wide), c.rest);
    }
}

TEST(AssReadIntField, DecimalAndAmpersandHex) {
    struct Case {
        const char* field;
        int32_t value;
    };
    // An unreadable field gives -1, the same value as &HFFFFFFFF or a written -1, so a caller
    // cannot tell these apart. Reading stops at the first character that is no digit: "12abc"
    // gives 12.
    const Case cases[] = {
        {"&H1F", 31},
        {"&h1f", 31},
        {"&H80", 128},
        {"&h", -1},
        {"&H00FFFFFF", 0xFFFFFF},
        {"&HFFFFFFFF", -1},
        {"&H80000000", INT32_MIN},
        {"&H100000001", 1},  // beyond 32 bits wraps
        {"&H0x10", 16},
        {"&Hzz", -1},
        {"12abc", 12},
        {"-5", -5},
        {"+7", 7},
        {"", -1},
        {"abc", -1},
        {"-", -1},
        {" 42", 42},
        {"\t42", 42},
        {"0", 0},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MIN},
        {"99999999999999999999", 1661992959},  // wraps modulo 2^32
        {"H1F", -1},
        {"1f", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // The added delimiter lets the test see that the field is consumed even when its number is
        // unreadable. Without it the line would stay in place, as the "last" row of the previous
        // test shows.
        const std::string line = std::string(c.field) + ",rest";
        xcString narrow(line.c_str());
        EXPECT_EQ(ReadIntField(narrow, ','), c.value);
        EXPECT_STREQ(narrow.CStr(), "rest");

        xcWString wide(Widen(line).c_str());
        EXPECT_EQ(ReadIntField(wide, u','), c.value);
    }
}

TEST(AssScanInt, ScanfSemantics) {
    struct Case {
        const char* text;
        bool hex;
        bool read;
        int32_t value;
    };
    // "0X" counts as read with value 0, because its zero is a digit even though none follows the
    // prefix; "x" and "+" hold no digit and are not read.
    const Case cases[] = {
        {"  -12x", false, true, -12}, {"0x1A", true, true, 26},       {"0X", true, true, 0},
        {"-ff", true, true, -255},    {"x", true, false, 0},          {"", false, false, 0},
        {"+", false, false, 0},       {"\n\v\f\r 9", false, true, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Both outputs start at 0, so the comparison at the end also holds when neither width
        // reads a number.
        int32_t value = 0;
        EXPECT_EQ(ScanInt(c.text, c.hex, value), c.read);
        if (c.read) {
            EXPECT_EQ(value, c.value);
        }
        int32_t wideValue = 0;
        EXPECT_EQ(ScanInt(Widen(c.text).c_str(), c.hex, wideValue), c.read);
        EXPECT_EQ(wideValue, value);
    }
}

}  // namespace
