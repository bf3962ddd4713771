/*
 * Cuts a paragraph into the pieces that wrapping may put on separate lines. SplitAtBreaks walks it
 * by code point and asks MayBreakBetween about each neighbouring pair once something other than a
 * space has been seen. Offsets are in UTF-16 units and fall between code points.
 */
#include "platform/line_breaks.h"

#include <hb.h>

#include "platform/utf16_text.h"

namespace {

// Tabs and no-break spaces are not counted, so they stay part of the text.
bool IsSpace(char32_t c) { return c == U' ' || c == U'\u3000'; }

// Scripts written without spaces, whose characters each may end a line.
bool IsIdeographic(char32_t c) {
    return (c >= 0x2E80 && c <= 0x2FFF) || (c >= 0x3001 && c <= 0x33FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x3FFFF);
}

// Closing punctuation and small kana, which must not begin a line.
bool MustNotBeginLine(char32_t c) {
    static constexpr std::u32string_view kClosers =
        U"!),.:;?]}\u3001\u3002\u3009\u300B\u300D\u300F\u3011\u3015\u3017\u3019\u301B\u301C"
        U"\u3041\u3043\u3045\u3047\u3049\u3063\u3083\u3085\u3087\u308E\u309D\u309E\u30A1"
        U"\u30A3\u30A5\u30A7\u30A9\u30C3\u30E3\u30E5\u30E7\u30EE\u30F5\u30F6\u30FB\u30FC"
        U"\u30FD\u30FE\u3005\uFF01\uFF09\uFF0C\uFF0E\uFF1A\uFF1B\uFF1F\uFF3D\uFF5D\uFF5E";
    return kClosers.find(c) != std::u32string_view::npos;
}

// Opening brackets, which must not end a line.
bool MustNotEndLine(char32_t c) {
    static constexpr std::u32string_view kOpeners =
        U"([{\u3008\u300A\u300C\u300E\u3010\u3014\u3016\u3018\u301A\uFF08\uFF3B\uFF5B";
    return kOpeners.find(c) != std::u32string_view::npos;
}

// Combining marks and invisible format characters act on their neighbours, so an ideograph must
// not be parted from one that follows it.
bool IsMark(char32_t c) {
    const hb_unicode_general_category_t category =
        hb_unicode_general_category(hb_unicode_funcs_get_default(), c);
    return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_FORMAT;
}

// The order of the tests matters. No break comes before a space, so a run of spaces stays with the
// text ahead of it. After a space a break is allowed whatever follows, even closing punctuation.
// Otherwise one side must be ideographic: two ideographs may part, but not an ideograph and the
// full stop U+3002 after it.
bool MayBreakBetween(char32_t before, char32_t after) {
    if (IsSpace(after)) {
        return false;
    }
    if (IsSpace(before)) {
        return true;
    }
    return (IsIdeographic(before) || IsIdeographic(after)) && !MustNotBeginLine(after) &&
           !MustNotEndLine(before) && !IsMark(after);
}

}  // namespace

std::vector<BreakSegment> SplitAtBreaks(std::u16string_view paragraph) {
    std::vector<BreakSegment> segments;
    if (paragraph.empty()) {
        return segments;
    }
    BreakSegment current;
    bool seenContent = false;
    char32_t previous = 0;
    for (size_t i = 0; i < paragraph.size();) {
        const size_t start = i;
        // Moves i past the character, so start and i are its two ends.
        const char32_t c = NextCodePoint(paragraph, i);
        if (start > 0 && seenContent && MayBreakBetween(previous, c)) {
            current.end = start;
            segments.push_back(current);
            current = BreakSegment{start, start, start};
        }
        // Spaces after text leave contentEnd behind. In "ab  cd" it stops at 2, the cut comes at
        // 4, and the segments are {0, 2, 4} and {4, 6, 6}. A paragraph of spaces alone becomes one
        // segment that is all text.
        if (!IsSpace(c) || !seenContent) {
            current.contentEnd = i;
        }
        seenContent = seenContent || !IsSpace(c);
        previous = c;
    }
    current.end = paragraph.size();
    segments.push_back(current);
    return segments;
}
