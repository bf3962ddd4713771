/*
 * Converts bytes to UTF-16 by running iconv repeatedly into a fixed buffer and appending each
 * filled part to the output. Once the input is used up, one more stage asks iconv for anything it
 * still holds back.
 */
#include "platform/iconv_decoder.h"

#include <cerrno>
#include <cstdint>

// iconv_open returns -1 for an unknown character set, so IsOpen must be checked before the handle
// is used.
IconvHandle::IconvHandle(const char* toCode, const char* fromCode)
    : handle_(iconv_open(toCode, fromCode)) {}

IconvHandle::~IconvHandle() {
    if (IsOpen()) iconv_close(handle_);
}

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Appends the little-endian UTF-16 bytes of `bytes` (an even count) as units.
void AppendUnits(const char* bytes, size_t count, std::u16string& out) {
    // The low byte comes first: 0x42 0x30 becomes U+3042.
    for (size_t i = 0; i + 1 < count; i += 2) {
        const auto lo = static_cast<uint8_t>(bytes[i]);
        const auto hi = static_cast<uint8_t>(bytes[i + 1]);
        out.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
}

}  // namespace

bool DecodeWithIconv(const char* charsetName, const char* src, size_t length, bool strict,
                     std::u16string& out) {
    out.clear();
    IconvHandle cd("UTF-16LE", charsetName);
    if (!cd.IsOpen()) return false;
    out.reserve(length);

    char chunk[4096];
    char* in = const_cast<char*>(src);
    size_t inLeft = length;
    bool flushing = false;
    for (;;) {
        char* outPtr = chunk;
        size_t outLeft = sizeof chunk;
        const size_t rc = flushing ? iconv(cd.Get(), nullptr, nullptr, &outPtr, &outLeft)
                                   : iconv(cd.Get(), &in, &inLeft, &outPtr, &outLeft);
        // Read at once, since later calls may change errno.
        const int error = rc == static_cast<size_t>(-1) ? errno : 0;
        // Done before the error is looked at, because iconv may have written good characters
        // before it stopped.
        AppendUnits(chunk, static_cast<size_t>(outPtr - chunk), out);
        // The buffer was full; iconv has moved its input pointer on, so the next round continues
        // from there.
        if (error == E2BIG) continue;
        if (error == EILSEQ || error == EINVAL) {
            // An undefined byte, or a double-byte character cut off at the end.
            if (strict) return false;
            // The input pointer stands at the offending byte. Only that byte is skipped, and
            // decoding resumes with the next one.
            out.push_back(kReplacement);
            ++in;
            --inLeft;
            continue;
        }
        if (error != 0) return false;
        if (flushing) return true;
        flushing = true;
    }
}
