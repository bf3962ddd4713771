// Cleans arbitrary dialogue text and checks the result against the plain
// formulation of the cleaning, in which every search scans the current text
// from its start. The first byte picks the character set; the rest is the
// text, read as bytes (8-bit) and as little-endian units (UTF-16).

#include "subtitle/ass/ass_dialogue_text.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string PlainClean(std::string text, int32_t charset) {
    for (const auto& [open, close] : {std::pair{'{', '}'}, std::pair{'<', '>'}}) {
        for (int32_t f = 0; f < static_cast<int32_t>(text.size());) {
            const int32_t p = FindTagChar(xcString(text.c_str()), open, f, charset);
            if (p < 0) break;
            const int32_t q = FindTagChar(xcString(text.c_str()), close, p, charset);
            if (q < 0) break;
            text.erase(static_cast<size_t>(p), static_cast<size_t>(q - p + 1));
            f = p;
        }
    }
    for (size_t at = 0; (at = text.find("\\N", at)) != std::string::npos; ++at) {
        text.replace(at, 2, "\n");
    }
    return text;
}

std::u16string PlainCleanW(std::u16string text) {
    for (const auto& [open, close] : {std::pair{u'{', u'}'}, std::pair{u'<', u'>'}}) {
        for (size_t f = 0; f < text.size();) {
            const size_t p = text.find(open, f);
            if (p == std::u16string::npos) break;
            const size_t q = text.find(close, p);
            if (q == std::u16string::npos) break;
            text.erase(p, q - p + 1);
            f = p;
        }
    }
    for (size_t at = 0; (at = text.find(u"\\N", at)) != std::u16string::npos; ++at) {
        text.replace(at, 2, u"\n");
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 4096) return 0;
    static const int32_t kCharsets[] = {0, 1, 2, 128, 129, 130, 134, 136, 222, 238, -1};
    const int32_t charset = kCharsets[data[0] % (sizeof kCharsets / sizeof kCharsets[0])];

    std::string bytes;
    for (size_t i = 1; i < size; ++i) bytes += data[i] ? static_cast<char>(data[i]) : ' ';
    if (PlainClean(bytes, charset) != CleanDialogueText(xcString(bytes.c_str()), charset).CStr()) {
        std::abort();
    }

    std::u16string units;
    for (size_t i = 1; i + 1 < size; i += 2) {
        const auto unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        units += unit ? unit : u' ';
    }
    if (PlainCleanW(units) != CleanDialogueText(xcWString(units.c_str())).CStr()) std::abort();
    return 0;
}
