// Cleans arbitrary dialogue text and checks the result against the plain
// formulation of the cleaning, in which every search scans the current text
// from its start. The first byte picks the character set; the rest is the
// text, read as bytes (8-bit) and as little-endian units (UTF-16).

#include "subtitle/ass/ass_dialogue_text.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/reference_clean.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 4096) return 0;
    static const int32_t kCharsets[] = {0, 1, 2, 128, 129, 130, 134, 136, 222, 238, -1};
    const int32_t charset = kCharsets[data[0] % (sizeof kCharsets / sizeof kCharsets[0])];

    std::string bytes;
    for (size_t i = 1; i < size; ++i) bytes += data[i] ? static_cast<char>(data[i]) : ' ';
    if (ReferenceClean(bytes, charset) !=
        CleanDialogueText(xcString(bytes.c_str()), charset, false).CStr()) {
        std::abort();
    }

    // UTF-8 text is searched byte by byte: as the UTF-16 search does over
    // the same bytes widened to code units.
    const std::u16string widened(bytes.begin(), bytes.end());
    const std::u16string plain = ReferenceCleanW(widened);
    if (std::string(plain.begin(), plain.end()) !=
        CleanDialogueText(xcString(bytes.c_str()), charset, true).CStr()) {
        std::abort();
    }

    std::u16string units;
    for (size_t i = 1; i + 1 < size; i += 2) {
        const auto unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        units += unit ? unit : u' ';
    }
    if (ReferenceCleanW(units) != CleanDialogueText(xcWString(units.c_str())).CStr()) std::abort();
    return 0;
}
