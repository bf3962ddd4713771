// Removes SRT markup from arbitrary UTF-16 text (input bytes taken in pairs,
// little-endian). What is kept must be the input with pieces left out, in
// order: markup removal never adds or reorders text.

#include "subtitle/srt/srt_markup.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    const std::u16string kept = RemoveSrtMarkup(text);
    size_t at = 0;
    for (const char16_t unit : kept) {
        at = text.find(unit, at);
        if (at == std::u16string::npos) std::abort();
        ++at;
    }
    return 0;
}
