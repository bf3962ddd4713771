/*
 * Turns a subtitle answer into the UTF-16 text to draw. 8-bit text is first decoded in the
 * manager's code page; from there both widths share one path, which parses markup for the SubRip
 * formats and then limits the length. The plain overloads run the marked ones and drop the style,
 * so both kinds give the same text.
 */
#include "subtitle/drawn_text.h"

#include <climits>
#include <cstring>
#include <utility>

namespace {

std::u16string Decode(UINT codePage, const char* text) {
    const size_t length = std::strlen(text);
    // MultiByteToWideChar takes its length as an int and fails on 0, so both cases end here as
    // empty text.
    if (length == 0 || length > INT_MAX) return {};
    const int bytes = static_cast<int>(length);
    const int units = MultiByteToWideChar(codePage, 0, text, bytes, nullptr, 0);
    if (units <= 0) return {};
    std::u16string wide(static_cast<size_t>(units), u'\0');
    MultiByteToWideChar(codePage, 0, text, bytes, wide.data(), units);
    return wide;
}

bool IsSrt(const xcSubtitleManager& manager) {
    return manager.ActiveFormat() == FORMAT_SRT || manager.ActiveFormat() == FORMAT_SRT_U;
}

// The first kMostDrawnUnits units of the text, a surrogate pair kept whole,
// and the markup's spans within them.
void Cut(MarkedText& marked) {
    if (marked.text.size() <= kMostDrawnUnits) return;
    size_t keep = kMostDrawnUnits;
    // A unit from D800 to DBFF is the first half of a pair whose second half the cut would drop,
    // so it goes too.
    if (marked.text[keep - 1] >= 0xD800 && marked.text[keep - 1] <= 0xDBFF) --keep;
    marked.text.resize(keep);
    std::vector<TextSpan>& spans = marked.markup.spans;
    while (!spans.empty() && spans.back().begin >= keep) spans.pop_back();
    if (!spans.empty() && spans.back().end > keep) spans.back().end = static_cast<uint32_t>(keep);
}

MarkedText Marked(const xcSubtitleManager& manager, std::u16string wide) {
    MarkedText marked = IsSrt(manager) ? ParseSrtMarkup(wide) : MarkedText{std::move(wide), {}};
    // Cutting after the parse means that removed tags do not count towards the limit.
    Cut(marked);
    return marked;
}

}  // namespace

std::u16string DrawnText(const xcSubtitleManager& manager, const char* text) {
    return DrawnMarkedText(manager, text).text;
}

std::u16string DrawnText(const xcSubtitleManager& manager, const char16_t* text) {
    return DrawnMarkedText(manager, text).text;
}

MarkedText DrawnMarkedText(const xcSubtitleManager& manager, const char* text) {
    return Marked(manager, Decode(manager.TextCodePage(), text));
}

MarkedText DrawnMarkedText(const xcSubtitleManager& manager, const char16_t* text) {
    return Marked(manager, std::u16string(text));
}
