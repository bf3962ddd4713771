#pragma once
// The cleaning of dialogue text in its plain form: every search scans the
// current text from its start and each block is removed as it is found,
// with the text of a vector drawing between its blocks. The fast cleaning
// must give the same results.

#include <cstdint>
#include <string>
#include <utility>

#include "subtitle/ass/ass_dialogue_text.h"

// Whether a vector drawing goes on after the block `block` (braces
// included): the last \p code followed by digits decides, on when its
// number is above 0.
template <typename String>
bool ReferenceDrawingAfter(const String& block, bool drawing) {
    for (size_t i = 0; i + 2 < block.size(); ++i) {
        if (block[i] != '\\' || block[i + 1] != 'p' || block[i + 2] < '0' || block[i + 2] > '9')
            continue;
        drawing = false;
        for (size_t j = i + 2; j < block.size() && block[j] >= '0' && block[j] <= '9'; ++j)
            drawing |= block[j] != '0';
    }
    return drawing;
}

// Every \N becomes a line feed, then every \n and \h a space.
template <typename String>
void ReferenceLineCodes(String& text, const String& n, const String& lf, const String& soft,
                        const String& hard, const String& space) {
    for (const auto& [code, by] :
         {std::pair{n, lf}, std::pair{soft, space}, std::pair{hard, space}})
        for (size_t at = 0; (at = text.find(code, at)) != String::npos; ++at)
            text.replace(at, 2, by);
}

inline std::string ReferenceClean(std::string text, int32_t charset) {
    for (const auto& [open, close] : {std::pair{'{', '}'}, std::pair{'<', '>'}}) {
        bool drawing = false;
        int32_t f = 0;
        while (f < static_cast<int32_t>(text.size())) {
            const int32_t p = FindTagChar(xcString(text.c_str()), open, f, charset);
            if (p < 0) break;
            const int32_t q = FindTagChar(xcString(text.c_str()), close, p, charset);
            if (q < 0) break;
            const int32_t from = drawing ? f : p;
            if (open == '{') drawing = ReferenceDrawingAfter(text.substr(p, q - p + 1), drawing);
            text.erase(static_cast<size_t>(from), static_cast<size_t>(q - from + 1));
            f = from;
        }
        if (drawing) text.erase(static_cast<size_t>(f));
    }
    ReferenceLineCodes<std::string>(text, "\\N", "\n", "\\n", "\\h", " ");
    return text;
}

// The UTF-16 reader searches code units directly.
inline std::u16string ReferenceCleanW(std::u16string text) {
    for (const auto& [open, close] : {std::pair{u'{', u'}'}, std::pair{u'<', u'>'}}) {
        bool drawing = false;
        size_t f = 0;
        while (f < text.size()) {
            const size_t p = text.find(open, f);
            if (p == std::u16string::npos) break;
            const size_t q = text.find(close, p);
            if (q == std::u16string::npos) break;
            const size_t from = drawing ? f : p;
            if (open == u'{') drawing = ReferenceDrawingAfter(text.substr(p, q - p + 1), drawing);
            text.erase(from, q - from + 1);
            f = from;
        }
        if (drawing) text.erase(f);
    }
    ReferenceLineCodes<std::u16string>(text, u"\\N", u"\n", u"\\n", u"\\h", u" ");
    return text;
}
