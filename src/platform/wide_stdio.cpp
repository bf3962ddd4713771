#include "platform/wide_stdio.h"

#include <string>

namespace {

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// A lone surrogate cannot name a file on this system; it becomes U+FFFD.
std::string ToUtf8(const char16_t* text) {
    std::string out;
    for (const char16_t* p = text; *p; ++p) {
        if (IsHighSurrogate(p[0]) && IsLowSurrogate(p[1])) {
            const char32_t c =
                0x10000 + ((char32_t(p[0]) - 0xD800) << 10) + (char32_t(p[1]) - 0xDC00);
            AppendUtf8(out, c);
            ++p;
        } else if (IsHighSurrogate(*p) || IsLowSurrogate(*p)) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, *p);
        }
    }
    return out;
}

}  // namespace

FILE* _wfopen(const char16_t* path, const char16_t* mode) {
    if (!path || !mode) return nullptr;
    return std::fopen(ToUtf8(path).c_str(), ToUtf8(mode).c_str());
}

char16_t* fgetws16(char16_t* buffer, int count, FILE* file) {
    if (count <= 0) return nullptr;
    int n = 0;
    while (n < count - 1) {
        const int low = getc_unlocked(file);
        if (low == EOF) break;
        const int high = getc_unlocked(file);
        if (high == EOF) break;
        const char16_t unit = static_cast<char16_t>(low | (high << 8));
        buffer[n++] = unit;
        if (unit == u'\n') break;
    }
    buffer[n] = 0;
    if (n == 0 && count > 1) return nullptr;
    return buffer;
}
