// Reads SRT markup in arbitrary UTF-16 text (input bytes taken in pairs,
// little-endian). What is kept must be the input with pieces left out, in
// order, a line break tag becoming a line feed: markup never adds or
// reorders text. The spans of style lie inside the text, in order, apart.

#include "subtitle/srt/srt_markup.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    const MarkedText marked = ParseSrtMarkup(text);
    size_t at = 0;
    for (const char16_t unit : marked.text) {
        at = unit == u'\n' ? text.find_first_of(u"\n<", at) : text.find(unit, at);
        if (at == std::u16string::npos) std::abort();
        ++at;
    }
    uint32_t end = 0;
    for (const TextSpan& span : marked.markup.spans) {
        if (span.begin < end || span.begin >= span.end || span.end > marked.text.size())
            std::abort();
        end = span.end;
    }
    if (marked.markup.alignment < 0 || marked.markup.alignment > 9) std::abort();
    return 0;
}
