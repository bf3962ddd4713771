/*
 * Checks the Windows code page calls of the platform layer against tables of bytes, locales and
 * character sets. Conversions go through Convert, which asks for the size and then converts, so
 * both uses of MultiByteToWideChar are tested together. Code page 0 depends on the locale
 * variables, so the tests that use it keep a LocaleEnvironment alive around the call. The tests of
 * GetACP settle which variable counts, and those of AnsiCodePageForLocale what its value means.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ansi_code_page.h"
#include "support/locale_environment.h"

namespace {

// Converts the whole of `bytes`, asking for the size first as callers do.
struct Converted {
    // False when the size query returned 0. Empty input does that too, so the tables hold no empty
    // strings.
    bool ok;
    std::u16string text;
};

Converted Convert(UINT codePage, DWORD flags, const std::string& bytes) {
    // The length is passed explicitly, so a NUL inside the bytes is converted like any other
    // character and no terminator is added to the result.
    const int length = static_cast<int>(bytes.size());
    const int needed = MultiByteToWideChar(codePage, flags, bytes.data(), length, nullptr, 0);
    if (needed == 0) return {false, {}};
    std::u16string out(static_cast<size_t>(needed), u'\0');
    const int written =
        MultiByteToWideChar(codePage, flags, bytes.data(), length, out.data(), needed);
    // The size query must promise exactly what the conversion writes, or callers would get a
    // buffer with stray zeros or one that is too small.
    EXPECT_EQ(written, needed);
    return {true, out};
}

struct Utf8Case {
    const char* name;
    std::string bytes;
    bool valid;
    std::u16string expected;  // with MB_ERR_INVALID_CHARS, when valid
};

TEST(MultiByteToWideChar, StrictUtf8) {
    // The cases sit on both sides of each limit. F4 8F BF BF is U+10FFFF, the last code point, and
    // F4 90 80 80 is the one after it. C0 AF would decode to 2F, a slash, but in more bytes than
    // needed. ED A0 80 would be the surrogate U+D800.
    const Utf8Case cases[] = {
        {"ascii", "abc", true, u"abc"},
        {"two byte", "\xC3\xA9", true, u"\u00E9"},
        {"three byte", "\xE2\x82\xAC", true, u"\u20AC"},
        {"last BMP", "\xEF\xBF\xBF", true, u"\uFFFF"},
        {"four byte pair", "\xF0\x9F\x98\x80", true, u"\U0001F600"},
        {"highest", "\xF4\x8F\xBF\xBF", true, u"\U0010FFFF"},
        {"embedded NUL", std::string("a\0b", 3), true, std::u16string(u"a\0b", 3)},
        {"overlong two byte", "\xC0\xAF", false, u""},
        {"overlong C1", "\xC1\xBF", false, u""},
        {"overlong three byte", "\xE0\x80\xAF", false, u""},
        {"overlong four byte", "\xF0\x80\x80\xAF", false, u""},
        {"surrogate high", "\xED\xA0\x80", false, u""},
        {"surrogate low", "\xED\xBF\xBF", false, u""},
        {"above 10FFFF", "\xF4\x90\x80\x80", false, u""},
        {"F5 lead", "\xF5\x80\x80\x80", false, u""},
        {"lone continuation", "\x80", false, u""},
        {"truncated", "\xE2\x82", false, u""},
        {"latin1 e acute", "caf\xE9", false, u""},
        {"FE FF", "\xFE\xFF", false, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Converted r = Convert(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes);
        EXPECT_EQ(r.ok, c.valid);
        if (c.valid) {
            EXPECT_EQ(r.text, c.expected);
        }
    }
}

TEST(MultiByteToWideChar, LenientUtf8ReplacesEachIllFormedPart) {
    // E2 82 is the start of a good sequence and is replaced as one part, while C0 and AF can
    // neither begin nor continue anything and are replaced one by one. The literal is split
    // because \x82 followed by b would be read as a single, longer hex escape.
    const Converted r = Convert(CP_UTF8, 0,
                                "a\xE2\x82"
                                "b\xC0\xAF"
                                "c");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.text, u"a\uFFFDb\uFFFD\uFFFDc");
}

TEST(MultiByteToWideChar, CapacityRules) {
    const char* src = "h\xC3\xA9llo";  // 6 bytes, 5 characters, plus the terminator
    // With length -1 the input runs to its terminator, which is converted and counted too: 5
    // characters and the NUL make 6.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, src, -1, nullptr, 0), 6);
    char16_t exact[6];
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, src, -1, exact, 6), 6);
    EXPECT_EQ(std::u16string(exact), u"h\u00E9llo");
    char16_t small[5] = {u'x', u'x', u'x', u'x', u'x'};
    // One place short, for the terminator alone, and the call fails with 0 rather than returning a
    // cut text.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, src, -1, small, 5), 0);
    // Zero length, a negative length other than -1, null input, a null buffer with a capacity and
    // a negative capacity all give 0, the same value as a failed conversion.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, src, 0, nullptr, 0), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, src, -2, nullptr, 0), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, nullptr, 3, nullptr, 0), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, src, 3, nullptr, 4), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, src, 3, exact, -1), 0);
}

struct CodePageCase {
    UINT codePage;
    std::string bytes;
    std::u16string expected;
};

TEST(MultiByteToWideChar, WindowsCodePages) {
    // All cases run in strict mode. Byte 81 has no character in 1252 and still passes as U+0081.
    // Code page 42 moves bytes from 20 up into the private area, so 41 becomes U+F041, but leaves
    // the line feed as it is. In 932 a character may take one byte, as B1 does, or two.
    const CodePageCase cases[] = {
        {1252, "\x80\x81\x9F\xE9", u"\u20AC\u0081\u0178\u00E9"},
        {1250, "\xB3\xB9\x9C", u"\u0142\u0105\u015B"},
        {1251, "\xCF\xF0\xE8", u"\u041F\u0440\u0438"},
        {1253, "\xC1\xE1", u"\u0391\u03B1"},
        {1254, "\xF0\xFE", u"\u011F\u015F"},
        {1255, "\xE0", u"\u05D0"},
        {1256, "\xC7", u"\u0627"},
        {1257, "\xE0", u"\u0105"},
        {874, "\xA1", u"\u0E01"},
        {932, "\x82\xA0\x83\x7B", u"\u3042\u30DC"},
        {932, "\xB1", u"\uFF71"},
        {936, "\xC4\xE3", u"\u4F60"},
        {949, "\xB0\xA1", u"\uAC00"},
        {950, "\xA4\xA4", u"\u4E2D"},
        {1361, "\x88\x61", u"\uAC00"},
        {10000, "\x8E", u"\u00E9"},
        {42, "\x20\x41\x0A", u"\uF020\uF041\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        const Converted r = Convert(c.codePage, MB_ERR_INVALID_CHARS, c.bytes);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.text, c.expected);
    }
}

TEST(MultiByteToWideChar, InvalidDoubleByteInput) {
    // A lead byte cut off at the end, and a byte Shift-JIS leaves undefined.
    EXPECT_FALSE(Convert(932, MB_ERR_INVALID_CHARS, "a\x82").ok);
    EXPECT_FALSE(Convert(932, MB_ERR_INVALID_CHARS, "\xFD").ok);
    // Without the strict flag the cut-off lead byte becomes one replacement character and the call
    // succeeds.
    const Converted lenient = Convert(932, 0, "a\x82");
    ASSERT_TRUE(lenient.ok);
    EXPECT_EQ(lenient.text, u"a\uFFFD");
    // An unknown code page fails even in lenient mode, as there is no table to convert with.
    EXPECT_FALSE(Convert(12345, 0, "abc").ok);
}

TEST(MultiByteToWideChar, LongInputCrossesConversionChunks) {
    std::string bytes;
    std::u16string expected;
    // Makes 10000 bytes of two-byte characters. If a chunk ended between a lead byte and its trail
    // byte and the two were not joined again, the text would differ from the 5000 characters
    // expected.
    for (int i = 0; i < 5000; ++i) {
        bytes += "\x82\xA0";
        expected += u'\u3042';
    }
    const Converted r = Convert(932, MB_ERR_INVALID_CHARS, bytes);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.text, expected);
}

TEST(MultiByteToWideChar, AnsiCodePageFollowsLocale) {
    {
        // The arguments stand for LC_ALL, LC_CTYPE and LANG in that order, and null leaves a
        // variable unset.
        LocaleEnvironment env(nullptr, nullptr, "ja_JP.UTF-8");
        EXPECT_EQ(Convert(CP_ACP, 0, "\x82\xA0").text, u"\u3042");
    }
    {
        // No legacy code page: UTF-8 when valid, Windows-1252 otherwise.
        LocaleEnvironment env(nullptr, nullptr, "C.UTF-8");
        EXPECT_EQ(Convert(CP_ACP, MB_ERR_INVALID_CHARS, "\xC3\xA9").text, u"\u00E9");
        // E9 followed by t is not valid UTF-8, so the whole text is read as 1252, where 80 is the
        // euro sign. The strict flag does not turn this into a failure.
        EXPECT_EQ(Convert(CP_ACP, MB_ERR_INVALID_CHARS, "\xE9t\xE9\x80").text,
                  u"\u00E9t\u00E9\u20AC");
        EXPECT_EQ(Convert(CP_ACP, 0, "rb").text, u"rb");
    }
}

TEST(GetACP, LocaleVariablesInOrder) {
    struct Case {
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        UINT expected;
    };
    // The first variable that is set and not empty decides, in the order LC_ALL, LC_CTYPE, LANG.
    // Empty strings are passed over, so ko_KR gives 949, but a C in LC_ALL counts as an answer and
    // hides ko_KR, which gives 0.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, 0},
        {nullptr, nullptr, "ru_RU.UTF-8", 1251},
        {nullptr, "ja_JP.eucJP", "ru_RU.UTF-8", 932},
        {"de_DE@euro", "ja_JP.eucJP", "ru_RU.UTF-8", 1252},
        {"", "", "ko_KR.UTF-8", 949},
        {"C", nullptr, "ko_KR.UTF-8", 0},
    };
    for (const auto& c : cases) {
        LocaleEnvironment env(c.lcAll, c.lcCtype, c.lang);
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(GetACP(), c.expected);
    }
}

TEST(AnsiCodePageForLocale, Languages) {
    struct Case {
        const char* locale;
        UINT expected;
    };
    // The language decides, and the encoding after the dot does not matter. Chinese also needs the
    // territory: CN and SG give 936, TW and HK 950. The modifier matters for Serbian, where @latin
    // turns 1251 into 1250, but @euro changes nothing. Zero means that no code page fits, also for
    // null, empty or malformed names.
    const Case cases[] = {
        {"ja_JP", 932},
        {"ja_JP.UTF-8", 932},
        {"zh_CN.GB2312", 936},
        {"zh_SG", 936},
        {"zh_TW.UTF-8", 950},
        {"zh_HK", 950},
        {"ko_KR.EUC-KR", 949},
        {"ru_RU", 1251},
        {"uk_UA.UTF-8", 1251},
        {"bg_BG", 1251},
        {"sr_RS", 1251},
        {"sr_RS@latin", 1250},
        {"pl_PL", 1250},
        {"cs_CZ.UTF-8", 1250},
        {"hu_HU", 1250},
        {"el_GR", 1253},
        {"tr_TR.UTF-8", 1254},
        {"he_IL", 1255},
        {"ar_EG.UTF-8", 1256},
        {"ar", 1256},
        {"lt_LT", 1257},
        {"lv_LV", 1257},
        {"et_EE", 1257},
        {"vi_VN", 1258},
        {"th_TH.UTF-8", 874},
        {"en_US.UTF-8", 1252},
        {"fr_CA", 1252},
        {"de_AT@euro", 1252},
        {"pt_BR", 1252},
        {"sv_SE", 1252},
        {"C", 0},
        {"POSIX", 0},
        {"C.UTF-8", 0},
        {"hi_IN.UTF-8", 0},
        {"", 0},
        {nullptr, 0},
        {"garbage", 0},
        {"_", 0},
        {"@", 0},
        {".", 0},
    };
    for (const auto& c : cases) {
        // The null case needs a text of its own, as a null pointer cannot be printed as a string.
        SCOPED_TRACE(c.locale ? c.locale : "(null)");
        EXPECT_EQ(AnsiCodePageForLocale(c.locale), c.expected);
    }
}

TEST(TranslateCharsetInfo, SourceCharset) {
    struct Case {
        uintptr_t charset;
        UINT codePage;
    };
    // Pairs of character set number and code page. With TCI_SRCCHARSET the number itself travels
    // in the pointer argument and is never an address, hence the casts below.
    const Case known[] = {
        {0, 1252},   {2, 42},     {77, 10000}, {128, 932},  {129, 949},  {130, 1361},
        {134, 936},  {136, 950},  {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255},
        {178, 1256}, {186, 1257}, {204, 1251}, {222, 874},  {238, 1250},
    };
    for (const auto& c : known) {
        SCOPED_TRACE(c.charset);
        CHARSETINFO info{};
        ASSERT_TRUE(
            TranslateCharsetInfo(reinterpret_cast<DWORD*>(c.charset), &info, TCI_SRCCHARSET));
        EXPECT_EQ(info.ciACP, c.codePage);
        EXPECT_EQ(info.ciCharset, c.charset);
        EXPECT_NE(info.fs.fsCsb[0], 0u);
    }
    for (uintptr_t unknown : {uintptr_t{1}, uintptr_t{3}, uintptr_t{255}, uintptr_t{1252},
                              static_cast<uintptr_t>(-1)}) {
        SCOPED_TRACE(unknown);
        CHARSETINFO info{};
        EXPECT_FALSE(
            TranslateCharsetInfo(reinterpret_cast<DWORD*>(unknown), &info, TCI_SRCCHARSET));
        // A failed call must leave the zeroed structure without a code page.
        EXPECT_EQ(info.ciACP, 0u);
    }
    // Character set 128 is known, so these two calls fail only because of the other flag and the
    // missing structure.
    CHARSETINFO info{};
    EXPECT_FALSE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(uintptr_t{128}), &info, 2));
    EXPECT_FALSE(
        TranslateCharsetInfo(reinterpret_cast<DWORD*>(uintptr_t{128}), nullptr, TCI_SRCCHARSET));
}

TEST(IsDBCSLeadByteEx, RangesOfDoubleByteCodePages) {
    struct Case {
        UINT codePage;
        BYTE byte;
        bool lead;
    };
    // The cases stand at the edges of the lead byte ranges. 932 has two, 81 to 9F and E0 to FC,
    // with single-byte characters between them, and 1361 has three: 84 to D3, D8 to DE and E0 to
    // F9. Code pages that are not double-byte, UTF-8 among them, have no lead bytes at all.
    const Case cases[] = {
        {932, 0x80, false},   {932, 0x81, true},   {932, 0x9F, true},   {932, 0xA0, false},
        {932, 0xDF, false},   {932, 0xE0, true},   {932, 0xFC, true},   {932, 0xFD, false},
        {932, 0x7B, false},   {936, 0x80, false},  {936, 0x81, true},   {936, 0xFE, true},
        {936, 0xFF, false},   {949, 0x81, true},   {949, 0xFE, true},   {950, 0x81, true},
        {950, 0xFF, false},   {1361, 0x83, false}, {1361, 0x84, true},  {1361, 0xD3, true},
        {1361, 0xD4, false},  {1361, 0xD8, true},  {1361, 0xDE, true},  {1361, 0xDF, false},
        {1361, 0xE0, true},   {1361, 0xF9, true},  {1361, 0xFA, false}, {1252, 0x81, false},
        {65001, 0xE3, false}, {42, 0x81, false},
    };
    for (const auto& c : cases) {
        // The cast prints the byte as a number, where a BYTE would come out as a character.
        SCOPED_TRACE(testing::Message() << c.codePage << " " << int(c.byte));
        EXPECT_EQ(IsDBCSLeadByteEx(c.codePage, c.byte) != 0, c.lead);
    }
}

TEST(IsDBCSLeadByteEx, ZeroMeansAnsiCodePage) {
    {
        // The same byte 82 is asked about under two locales: it is a lead byte in 932, the
        // Japanese code page, and an ordinary character in 1252, the one for English.
        LocaleEnvironment env(nullptr, nullptr, "ja_JP.UTF-8");
        EXPECT_TRUE(IsDBCSLeadByteEx(0, 0x82));
    }
    {
        LocaleEnvironment env(nullptr, nullptr, "en_US.UTF-8");
        EXPECT_FALSE(IsDBCSLeadByteEx(0, 0x82));
    }
}

}  // namespace
