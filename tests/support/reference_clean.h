#pragma once
// The cleaning of dialogue text in its plain form: every search scans the
// current text from its start and each block is removed as it is found.
// The fast cleaning must give the same results.

#include <cstdint>
#include <string>
#include <utility>

#include "subtitle/ass/ass_dialogue_text.h"

inline std::string ReferenceClean(std::string text, int32_t charset) {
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

// The UTF-16 reader searches code units directly.
inline std::u16string ReferenceCleanW(std::u16string text) {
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
