#include "platform/wide_stdio.h"

#include <string>

#include "platform/utf16_text.h"

FILE* _wfopen(const char16_t* path, const char16_t* mode) {
    if (!path || !mode) return nullptr;
    // A lone surrogate cannot name a file on this system; it becomes U+FFFD.
    return std::fopen(Utf16ToUtf8(path).c_str(), Utf16ToUtf8(mode).c_str());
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
