/*
 * Converts single-byte text to UTF-16, one code unit for each input byte, replacing whatever the
 * output string held. Neither decoder can fail, and a zero byte is converted like the others
 * because the length decides where the input ends.
 */
#include "platform/single_byte_decoders.h"

#include <cstdint>

namespace {

// Bytes 80 to 9F of Windows-1252; the rest equals ISO-8859-1.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

void DecodeWindows1252(const char* src, size_t length, std::u16string& out) {
    out.clear();
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        // Plain char may be signed, so without the cast bytes from 80 up could compare as
        // negative.
        const auto byte = static_cast<uint8_t>(src[i]);
        const bool high = byte >= 0x80 && byte <= 0x9F;
        // Byte 93 takes entry 0x13 of the table, which is U+201C.
        out.push_back(high ? kWindows1252High[byte - 0x80] : static_cast<char16_t>(byte));
    }
}

void DecodeSymbol(const char* src, size_t length, std::u16string& out) {
    out.clear();
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<uint8_t>(src[i]);
        // Byte 41 becomes U+F041, while a line feed stays 0A and can still end a line.
        out.push_back(byte < 0x20 ? static_cast<char16_t>(byte)
                                  : static_cast<char16_t>(0xF000 + byte));
    }
}
