/*
 * Wraps one `std::basic_string` that the methods search, change in place or cut copies from. A
 * string class passes itself as `Derived`, so that assigning and appending return that class by
 * reference and can be chained. Cuts such as `Left` and `Mid` build a new object through `Make`
 * and leave their source alone. Searches give -1 for no match, which a caller must test before
 * using the result as a position. A null character pointer counts as empty text.
 */
#pragma once
// The operations xcString and xcWString share, written once for both
// character widths. Positions and counts are signed 32-bit; every position
// or count outside the string gives the empty string, 0 or -1 instead of a
// read outside the text.

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>

template <typename CharT, typename Derived>
class xcStringBase {
  public:
    using CharType = CharT;

    xcStringBase() = default;
    explicit xcStringBase(const CharT* text) {
        if (text) text_ = text;
    }
    xcStringBase(const xcStringBase&) = default;
    xcStringBase(xcStringBase&&) noexcept = default;
    xcStringBase& operator=(const xcStringBase&) = default;
    xcStringBase& operator=(xcStringBase&&) noexcept = default;
    virtual ~xcStringBase() = default;

    Derived& Assign(const Derived& other) {
        if (&other != this) text_ = other.text_;
        return Self();
    }
    Derived& Assign(const CharT* text) {
        if (text)
            text_.assign(text);
        else
            text_.clear();
        return Self();
    }
    void Clear() { text_.clear(); }

    int32_t Length() const { return static_cast<int32_t>(text_.size()); }
    bool IsEmpty() const { return text_.empty(); }
    const CharT* CStr() const { return text_.c_str(); }

    Derived& Append(const CharT* text) {
        if (text) text_.append(text);
        return Self();
    }
    Derived& Append(const Derived& other) {
        text_.append(other.text_);
        return Self();
    }

    bool Equals(const CharT* text) const { return text ? text_ == text : text_.empty(); }
    bool Equals(const Derived& other) const { return text_ == other.text_; }

    // Orders by unsigned character value, so byte 0xE9 sorts after "z" even where plain char is
    // signed. It stops at the first zero character, while `Equals` on two objects compares their
    // full lengths.
    int32_t Compare(const CharT* text) const {
        const CharT* a = text_.c_str();
        const CharT* b = text ? text : EmptyText();
        for (;; ++a, ++b) {
            const auto ua = Unsigned(*a);
            const auto ub = Unsigned(*b);
            if (ua != ub) return ua < ub ? -1 : 1;
            if (ua == 0) return 0;
        }
    }

    // An empty needle is found at 0, even in an empty string.
    int32_t Find(const Derived& needle) const {
        if (needle.text_.empty()) return 0;
        return ToPosition(text_.find(needle.text_));
    }

    int32_t FindChar(CharT c, int32_t from) const {
        if (from < 0 || from >= Length()) return -1;
        return ToPosition(text_.find(c, static_cast<size_t>(from)));
    }

    // A count beyond the length is not clipped: `Left(3)` of "ab" is empty, `Left(2)` is "ab".
    Derived Left(int32_t n) const {
        if (n < 0 || n > Length()) return Derived();
        return Make(0, static_cast<size_t>(n));
    }

    // Stricter than `Left`: a count equal to the length already gives the empty string.
    Derived Right(int32_t n) const {
        if (n < 0 || n >= Length()) return Derived();
        return Make(text_.size() - static_cast<size_t>(n), static_cast<size_t>(n));
    }

    // A count of -1 means up to the end, and a larger count than remains is clipped: `Mid(2, 9)`
    // of "abcde" is "cde". The SRT time reader relies on this when it takes up to three
    // millisecond digits.
    Derived Mid(int32_t p, int32_t n) const {
        if (p < 0 || p >= Length() || (n <= 0 && n != -1)) return Derived();
        const size_t rest = text_.size() - static_cast<size_t>(p);
        const size_t count = n == -1 ? rest : std::min(rest, static_cast<size_t>(n));
        return Make(static_cast<size_t>(p), count);
    }

    // For a string of nothing but spaces the search gives npos, and erasing that many characters
    // empties it. Tabs are not trimmed.
    void TrimLeft() { text_.erase(0, text_.find_first_not_of(kSpace)); }
    void TrimRight() {
        const size_t last = text_.find_last_not_of(kSpace);
        text_.erase(last == std::basic_string<CharT>::npos ? 0 : last + 1);
    }

    bool IsDigits() const {
        // Without this test the loop would accept an empty string, and the SRT parser would take a
        // blank line for a cue number.
        if (text_.empty()) return false;
        for (CharT c : text_) {
            if (c < CharT('0') || c > CharT('9')) return false;
        }
        return true;
    }

    // Leading spaces go, then the first space after them.
    void RemoveSpaces() {
        for (;;) {
            const size_t at = text_.find(kSpace);
            if (at == std::basic_string<CharT>::npos) return;
            text_.erase(at, 1);
            // A space at 0 was a leading one, so the loop goes on; the first one further in ends
            // it. "  a b c" becomes "ab c".
            if (at != 0) return;
        }
    }

    // Goes through the text once, left to right, and never searches the inserted text again, so a
    // replacement containing the pattern cannot loop. Replacing "aa" by "b" in "aaa" gives "ba".
    void ReplaceAll(const Derived& pattern, const Derived& replacement) {
        if (text_.empty() || pattern.text_.empty()) return;
        std::basic_string<CharT> out;
        size_t from = 0;
        for (size_t at; (at = text_.find(pattern.text_, from)) != std::basic_string<CharT>::npos;
             from = at + pattern.text_.size()) {
            out.append(text_, from, at - from);
            out.append(replacement.text_);
        }
        // The pattern is not empty, so any match would have moved `from` past 0.
        if (from == 0) return;
        out.append(text_, from, std::basic_string<CharT>::npos);
        text_.swap(out);
    }

  protected:
    static constexpr CharT kSpace = CharT(' ');

    // Lower-cases A to Z only, as the runtime does in its default locale, and
    // then cuts the string at its first zero character.
    void LowerAsciiAndCut() {
        for (CharT& c : text_) {
            if (c >= CharT('A') && c <= CharT('Z'))
                c = static_cast<CharT>(c - CharT('A') + CharT('a'));
        }
        const size_t zero = text_.find(CharT(0));
        if (zero != std::basic_string<CharT>::npos) text_.erase(zero);
    }

    std::basic_string<CharT> text_;

  private:
    // Valid because the object is always the `Derived` that inherits from this base.
    Derived& Self() { return static_cast<Derived&>(*this); }

    Derived Make(size_t from, size_t count) const {
        Derived out;
        out.text_.assign(text_, from, count);
        return out;
    }

    static int32_t ToPosition(size_t at) {
        return at == std::basic_string<CharT>::npos ? -1 : static_cast<int32_t>(at);
    }

    static auto Unsigned(CharT c) { return static_cast<std::make_unsigned_t<CharT>>(c); }

    static const CharT* EmptyText() {
        static const CharT empty[1] = {};
        return empty;
    }
};
