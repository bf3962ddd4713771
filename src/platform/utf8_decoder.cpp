#include "platform/utf8_decoder.h"

#include <cstdint>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Number of continuation bytes a lead byte announces, or -1 when the byte
// cannot start a sequence.
int ContinuationCount(uint8_t lead) {
    if (lead < 0x80) return 0;
    if (lead >= 0xC2 && lead <= 0xDF) return 1;
    if (lead >= 0xE0 && lead <= 0xEF) return 2;
    if (lead >= 0xF0 && lead <= 0xF4) return 3;
    return -1;
}

// The range the first continuation byte must fall in: narrower after
// E0 (no overlongs), ED (no surrogates), F0 (no overlongs) and F4 (nothing
// above U+10FFFF).
bool FirstContinuationOk(uint8_t lead, uint8_t next) {
    switch (lead) {
        case 0xE0:
            return next >= 0xA0 && next <= 0xBF;
        case 0xED:
            return next >= 0x80 && next <= 0x9F;
        case 0xF0:
            return next >= 0x90 && next <= 0xBF;
        case 0xF4:
            return next >= 0x80 && next <= 0x8F;
        default:
            return next >= 0x80 && next <= 0xBF;
    }
}

void AppendCodePoint(uint32_t cp, std::u16string& out) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
        return;
    }
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

// Reads one sequence at `pos`. Returns the bytes consumed; `ok` tells whether
// they formed a character (stored in `cp`) or an ill-formed subpart.
size_t ReadSequence(const uint8_t* s, size_t length, size_t pos, uint32_t& cp, bool& ok) {
    const uint8_t lead = s[pos];
    const int extra = ContinuationCount(lead);
    ok = false;
    if (extra < 0) return 1;
    if (extra == 0) {
        cp = lead;
        ok = true;
        return 1;
    }
    cp = lead & (0x3F >> extra);
    size_t used = 1;
    for (int k = 0; k < extra; ++k, ++used) {
        if (pos + used >= length) return used;
        const uint8_t next = s[pos + used];
        const bool fits = k == 0 ? FirstContinuationOk(lead, next) : (next & 0xC0) == 0x80;
        if (!fits) return used;
        cp = (cp << 6) | (next & 0x3F);
    }
    ok = true;
    return used;
}

}  // namespace

bool DecodeUtf8(const char* src, size_t length, bool strict, std::u16string& out) {
    const auto* s = reinterpret_cast<const uint8_t*>(src);
    out.clear();
    out.reserve(length);
    size_t pos = 0;
    while (pos < length) {
        uint32_t cp = 0;
        bool ok = false;
        pos += ReadSequence(s, length, pos, cp, ok);
        if (ok) {
            AppendCodePoint(cp, out);
        } else if (strict) {
            return false;
        } else {
            out.push_back(kReplacement);
        }
    }
    return true;
}

bool IsValidUtf8(const char* src, size_t length) {
    const auto* s = reinterpret_cast<const uint8_t*>(src);
    size_t pos = 0;
    while (pos < length) {
        uint32_t cp = 0;
        bool ok = false;
        pos += ReadSequence(s, length, pos, cp, ok);
        if (!ok) return false;
    }
    return true;
}

size_t IncompleteUtf8Tail(const char* src, size_t length) {
    const auto* s = reinterpret_cast<const uint8_t*>(src);
    for (size_t k = 1; k <= 3 && k <= length; ++k) {
        const uint8_t byte = s[length - k];
        if ((byte & 0xC0) == 0x80) continue;
        const int extra = ContinuationCount(byte);
        return extra >= static_cast<int>(k) ? k : 0;
    }
    return 0;
}
