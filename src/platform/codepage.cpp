/*
 * Converts 8-bit text to UTF-16 in two stages: Decode resolves the code page and fills a string
 * with the whole result, then MultiByteToWideChar measures or copies it. The caller's buffer is
 * therefore untouched on failure.
 */
#include "platform/codepage.h"

#include <climits>
#include <cstring>
#include <string>

#include "platform/code_page_names.h"
#include "platform/iconv_decoder.h"
#include "platform/single_byte_decoders.h"
#include "platform/utf8_decoder.h"

namespace {

constexpr UINT kWindows1252 = 1252;
constexpr UINT kSymbol = 42;

// Windows-1252 and the symbol page return true whatever `strict` says; it matters for UTF-8 and
// iconv.
bool Decode(UINT codePage, bool strict, const char* src, size_t length, std::u16string& out) {
    if (codePage == CP_ACP) {
        codePage = GetACP();
        // No legacy code page: UTF-8 when the text is UTF-8, Windows-1252 otherwise.
        if (codePage == CP_ACP) codePage = IsValidUtf8(src, length) ? CP_UTF8 : kWindows1252;
    }
    switch (codePage) {
        case CP_UTF8:
            return DecodeUtf8(src, length, strict, out);
        case kWindows1252:
            DecodeWindows1252(src, length, out);
            return true;
        case kSymbol:
            DecodeSymbol(src, length, out);
            return true;
        default:
            return DecodeWithIconv(IconvNameForCodePage(codePage).c_str(), src, length, strict,
                                   out);
    }
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLength, char16_t* dst,
                        int dstCapacity) {
    if (!src || srcLength == 0 || srcLength < -1 || dstCapacity < 0) return 0;
    if (dstCapacity > 0 && !dst) return 0;
    // With -1 the terminator is converted as well, so "abc" counts as 4 bytes and yields 4 units.
    const size_t length = srcLength == -1 ? std::strlen(src) + 1 : static_cast<size_t>(srcLength);
    if (length > static_cast<size_t>(INT_MAX)) return 0;

    std::u16string wide;
    if (!Decode(codePage, (flags & MB_ERR_INVALID_CHARS) != 0, src, length, wide)) return 0;
    // The count is returned as an int, so a longer result cannot be reported.
    if (wide.size() > static_cast<size_t>(INT_MAX)) return 0;
    const int needed = static_cast<int>(wide.size());
    if (dstCapacity == 0) return needed;
    // A short buffer gets nothing, not a truncated text.
    if (needed > dstCapacity) return 0;
    // A counted copy: it ends in a zero only when the source did.
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
    std::memcpy(dst, wide.data(), wide.size() * sizeof(char16_t));
    return needed;
}
