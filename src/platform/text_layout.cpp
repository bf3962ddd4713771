#include "platform/text_layout.h"

#include "platform/gdi_font.h"

namespace {

bool IsLineEnd(char16_t c) { return c == u'\n' || c == u'\r'; }

// The paragraphs between line ends.
std::vector<std::u16string_view> SplitAtLineEnds(std::u16string_view text) {
    std::vector<std::u16string_view> paragraphs;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && !IsLineEnd(text[end])) {
            ++end;
        }
        paragraphs.push_back(text.substr(start, end - start));
        if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() &&
            text[end + 1] == u'\n') {
            ++end;
        }
        start = end + 1;
    }
    return paragraphs;
}

}  // namespace

std::vector<TextLine> LayoutText(GdiFont&, std::u16string_view text, bool, int) {
    std::vector<TextLine> lines;
    for (std::u16string_view paragraph : SplitAtLineEnds(text)) {
        lines.push_back(TextLine{paragraph, 0});
    }
    return lines;
}
