#include "subtitle/ass/ass_dialogue_text.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/codepage.h"
#include "subtitle/subtitle_line_reader.h"

namespace {

// The code page of a Windows character set; 0, the ANSI code page, when the
// set names none.
UINT CodePageOfCharset(int32_t charset) {
    CHARSETINFO info{};
    auto* source = reinterpret_cast<DWORD*>(static_cast<uintptr_t>(static_cast<uint32_t>(charset)));
    TranslateCharsetInfo(source, &info, TCI_SRCCHARSET);
    return info.ciACP;
}

// The text being cleaned: the part already kept (`head`) followed by the
// part of `source` from `tailStart` on. Removing a block moves the text
// before it into `head` and `tailStart` past it, so each removal costs only
// the bytes it keeps.
struct SplitText {
    const xcString& head;
    const xcString& source;
    const int32_t& tailStart;

    int64_t Length() const { return int64_t{head.Length()} + source.Length() - tailStart; }
    uint8_t At(int64_t i) const {
        const int64_t headLength = head.Length();
        const char* bytes =
            i < headLength ? head.CStr() + i : source.CStr() + tailStart + (i - headLength);
        return static_cast<uint8_t>(*bytes);
    }
};

// The digits after a \fe code, read as a decimal number saturated at the
// largest 32-bit value (no character set is that large, so an overlong
// number fails the lookup like any unknown one).
struct FeDigits {
    int64_t value = 0;
    bool any = false;

    // Takes one more byte; false when it is no digit and so ends the number.
    bool Take(uint8_t c) {
        if (c < '0' || c > '9') return false;
        value = std::min<int64_t>(INT32_MAX, value * 10 + (c - '0'));
        any = true;
        return true;
    }
};

// The position, brace depth and code page of a left-to-right scan for tag
// characters. A scan from the beginning of the text reaches a position in
// the state that the text before it gives, with one exception: the number of
// a \fe code whose digits run up to the position goes on with whatever
// follows. So a later search may go on from a saved state as long as the
// text before that position is the same, if it reads such a number again:
// that is what makes the cleaning linear.
class TagScanner {
  public:
    struct State {
        int64_t position = 0;
        int32_t depth = 0;
        UINT codePage = CP_ACP;
        bool digitsOpen = false;  // every byte since the last \fe was a digit
        FeDigits digits;          // those digits
    };

    // Starts with code page 0 and no lead bytes, then takes the charset's.
    // UTF-8 text has no lead bytes to step over, whatever its charset or
    // \fe codes name: every byte of a multi-byte character is above 0x7F.
    TagScanner(int32_t charset, bool utf8) : charset_(charset), utf8_(utf8) {
        SetCodePage(CodePageOfCharset(charset));
    }

    const State& Save() const { return state_; }

    // Goes back to a saved position whose preceding text is unchanged.
    void Restore(const State& state, const SplitText& text) {
        state_ = state;
        SetCodePage(state_.codePage);
        if (!state_.digitsOpen) return;
        FeDigits digits = state_.digits;
        for (int64_t j = state_.position; j < text.Length() && digits.Take(text.At(j));) ++j;
        SetCodePage(CodePageOfCharset(digits.any ? static_cast<int32_t>(digits.value) : charset_));
    }

    // The first `ch` at or after `from`, scanning on from the current state;
    // the state stays at the match, before the matched byte.
    int64_t Find(const SplitText& text, char ch, int64_t from) {
        const auto wanted = static_cast<uint8_t>(ch);
        const int64_t length = text.Length();
        int64_t& i = state_.position;
        while (i < length) {
            const uint8_t c = text.At(i);
            if (IsLead(c)) {
                state_.digitsOpen = false;
                i += 2;  // a double-byte character: neither byte is compared
                continue;
            }
            if (i >= from && c == wanted) return i;
            if (state_.digitsOpen) state_.digitsOpen = state_.digits.Take(c);
            if (c == '{') {
                ++state_.depth;
            } else if (state_.depth > 0) {
                if (c == '}') {
                    --state_.depth;
                } else if (IsFeCode(text, i, length)) {
                    state_.digitsOpen = true;
                    state_.digits = FeDigits{};
                    SetCodePage(CodePageOfCharset(FeCharset(text, i + 1, length)));
                }
            }
            ++i;
        }
        return -1;
    }

  private:
    // The "e" at `i` ends "\fe" and a character follows it.
    static bool IsFeCode(const SplitText& text, int64_t i, int64_t length) {
        return text.At(i) == 'e' && i >= 3 && i < length - 1 && text.At(i - 1) == 'f' &&
               text.At(i - 2) == '\\';
    }

    // The number at `from`; the passed-in charset when no digit stands there.
    int32_t FeCharset(const SplitText& text, int64_t from, int64_t length) const {
        FeDigits digits;
        for (int64_t j = from; j < length && digits.Take(text.At(j));) ++j;
        return digits.any ? static_cast<int32_t>(digits.value) : charset_;
    }

    void SetCodePage(UINT codePage) {
        if (utf8_) codePage = CP_UTF8;
        // Resolve the ANSI code page once instead of for every byte.
        if (codePage == CP_ACP) codePage = GetACP();
        state_.codePage = codePage;
        if (codePage == tableCodePage_) return;
        tableCodePage_ = codePage;
        lead_.fill(kUnknown);
    }

    // Whether `c` is a lead byte in the current code page, asked of the
    // platform once per byte value and code page.
    bool IsLead(uint8_t c) {
        int8_t& lead = lead_[c];
        if (lead == kUnknown) {
            lead = state_.codePage != CP_ACP && IsDBCSLeadByteEx(state_.codePage, c) ? 1 : 0;
        }
        return lead == 1;
    }

    static constexpr int8_t kUnknown = -1;
    const int32_t charset_;
    const bool utf8_;
    State state_;
    UINT tableCodePage_ = CP_ACP;  // the code page `lead_` holds answers for
    std::array<int8_t, 256> lead_{};
};

// How a removed brace block leaves the drawing mode: a \p code followed by
// a number above 0 starts a vector drawing, \p0 ends it; the last such
// code of the block counts. Codes such as \pos or \pbo are no \p code.
template <typename ByteAt>
bool DrawingAfterBlock(ByteAt at, int64_t first, int64_t last, bool drawing) {
    for (int64_t i = first; i + 2 <= last; ++i) {
        if (at(i) != '\\' || at(i + 1) != 'p') continue;
        int64_t j = i + 2;
        if (at(j) < '0' || at(j) > '9') continue;
        bool aboveZero = false;
        for (; j <= last && at(j) >= '0' && at(j) <= '9'; ++j) aboveZero |= at(j) != '0';
        drawing = aboveZero;
    }
    return drawing;
}

// Removes every block from `open` to the first `close` after it, searching
// again from where each removed block began. With `drawings`, the text
// between a block that starts a vector drawing and the block that ends it
// (or the end of the text) goes too: it is the drawing's coordinates.
xcString RemoveBlocks(const xcString& source, char open, char close, int32_t charset, bool utf8,
                      bool drawings) {
    xcString head;
    int32_t tailStart = 0;
    const SplitText text{head, source, tailStart};
    TagScanner scanner(charset, utf8);
    TagScanner::State atHeadEnd = scanner.Save();
    bool drawing = false;
    for (int64_t from = 0; from < text.Length();) {
        const int64_t p = scanner.Find(text, open, from);
        if (p < 0) break;
        const TagScanner::State atOpen = scanner.Save();
        const int64_t q = scanner.Find(text, close, p);
        if (q < 0) break;
        const int64_t headLength = head.Length();
        const bool dropGap = drawings && drawing;
        if (drawings)
            drawing = DrawingAfterBlock([&text](int64_t i) { return text.At(i); }, p, q, drawing);
        if (dropGap) {
            // The text before the block is gone as well: the scan goes on
            // from the end of what is kept, in the state it had there.
            tailStart += static_cast<int32_t>(q - headLength + 1);
            scanner.Restore(atHeadEnd, text);
            from = headLength;
            continue;
        }
        head.Append(source.Mid(tailStart, static_cast<int32_t>(p - headLength)));
        tailStart += static_cast<int32_t>(q - headLength + 1);
        scanner.Restore(atOpen, text);
        atHeadEnd = atOpen;
        from = p;
    }
    if (!drawing) head.Append(source.Mid(tailStart, -1));
    return head;
}

xcWString RemoveBlocks(const xcWString& source, char16_t open, char16_t close, bool drawings) {
    xcWString kept;
    int32_t tailStart = 0;
    bool drawing = false;
    for (;;) {
        const int32_t p = source.FindChar(open, tailStart);
        if (p < 0) break;
        const int32_t q = source.FindChar(close, p);
        if (q < 0) break;
        if (!(drawings && drawing)) kept.Append(source.Mid(tailStart, p - tailStart));
        if (drawings)
            drawing = DrawingAfterBlock(
                [&source](int64_t i) { return source.CharAt(static_cast<int32_t>(i)); }, p, q,
                drawing);
        tailStart = q + 1;
    }
    if (!drawing) kept.Append(source.Mid(tailStart, -1));
    return kept;
}

// \N is a line break; \n (a soft break: the renderer wraps long lines
// itself) and \h (a hard space) each become one space.
template <typename Text>
void ReplaceLineCodes(Text& text) {
    text.ReplaceAll(AsciiText<Text>("\\N"), AsciiText<Text>("\n"));
    text.ReplaceAll(AsciiText<Text>("\\n"), AsciiText<Text>(" "));
    text.ReplaceAll(AsciiText<Text>("\\h"), AsciiText<Text>(" "));
}

}  // namespace

xcString CleanDialogueText(const xcString& text, int32_t charset, bool utf8) {
    xcString cleaned = RemoveBlocks(RemoveBlocks(text, '{', '}', charset, utf8, true), '<', '>',
                                    charset, utf8, false);
    ReplaceLineCodes(cleaned);
    return cleaned;
}

xcWString CleanDialogueText(const xcWString& text) {
    xcWString cleaned = RemoveBlocks(RemoveBlocks(text, u'{', u'}', true), u'<', u'>', false);
    ReplaceLineCodes(cleaned);
    return cleaned;
}

int32_t FindTagChar(const xcString& text, char ch, int32_t from, int32_t charset) {
    const xcString head;
    const int32_t tailStart = 0;
    TagScanner scanner(charset, false);
    return static_cast<int32_t>(scanner.Find(SplitText{head, text, tailStart}, ch, from));
}
