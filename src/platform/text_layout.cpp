/*
 * Breaks a text into the lines to be drawn and shapes each of them. SplitAtLineEnds yields
 * paragraphs, WrapToWidth cuts a paragraph where its measured width exceeds the limit, and
 * MakeLine shapes each resulting line afresh. The widths for wrapping come from a table built by
 * AddAdvances and then SumAdvances, so the width of a range is one subtraction. The lines returned
 * are views into the caller's text, which must outlive them.
 */
#include "platform/text_layout.h"

#include <algorithm>
#include <cstdint>

#include "platform/gdi_font.h"
#include "platform/line_breaks.h"

namespace {

bool IsLineEnd(char16_t c) { return c == u'\n' || c == u'\r'; }

}  // namespace

std::vector<std::u16string_view> SplitAtLineEnds(std::u16string_view text) {
    std::vector<std::u16string_view> paragraphs;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && !IsLineEnd(text[end])) {
            ++end;
        }
        // Pushed even when empty, so blank lines keep their place: two line feeds in a row give
        // two empty paragraphs.
        paragraphs.push_back(text.substr(start, end - start));
        // Skips the second half of a CR LF pair, which would otherwise add an empty paragraph.
        if (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n') {
            ++end;
        }
        start = end + 1;
    }
    return paragraphs;
}

// Rounds to nearest: 95 gives 1 pixel and 96 gives 2.
int WholePixels(FT_Pos width) { return static_cast<int>(std::max<FT_Pos>(0, (width + 32) >> 6)); }

std::vector<std::u16string_view> WrapToWidth(std::u16string_view paragraph, int maxWidth,
                                             const std::function<std::vector<FT_Pos>()>& prefixOf) {
    const std::vector<BreakSegment> segments = SplitAtBreaks(paragraph);
    // A paragraph without segments, such as a blank line, still has to produce one line.
    if (segments.empty()) {
        return {paragraph};
    }
    const std::vector<FT_Pos> prefix = prefixOf();
    std::vector<std::u16string_view> lines;
    // The first segment is accepted unmeasured, which is why a word that is too wide still gets a
    // line and the loop always moves on.
    size_t lineBegin = segments.front().begin;
    size_t lineEnd = segments.front().contentEnd;
    for (size_t i = 1; i < segments.size(); ++i) {
        const BreakSegment& segment = segments[i];
        // Measures from the line's start to the end of the segment's content. With a limit of 50,
        // a difference of 3200 is 50 pixels and fits, while 3300 is 52 and starts a new line.
        if (WholePixels(prefix[segment.contentEnd] - prefix[lineBegin]) <= maxWidth) {
            lineEnd = segment.contentEnd;
            continue;
        }
        lines.push_back(paragraph.substr(lineBegin, lineEnd - lineBegin));
        lineBegin = segment.begin;
        lineEnd = segment.contentEnd;
    }
    lines.push_back(paragraph.substr(lineBegin, lineEnd - lineBegin));
    return lines;
}

// Stores each advance one place after its code unit, so that summing leaves it out of the width
// before that unit. Advances 10 and 20 for units 0 and 1 become 0, 10, 30. Clusters follow text
// order, so this also works for right to left glyphs.
void AddAdvances(const ShapedText& shaped, size_t offset, std::vector<FT_Pos>& advances) {
    for (const PlacedGlyph& glyph : shaped.glyphs) {
        if (offset + glyph.cluster + 1 < advances.size()) {
            advances[offset + glyph.cluster + 1] += glyph.advance;
        }
    }
}

void SumAdvances(std::vector<FT_Pos>& advances) {
    for (size_t i = 1; i < advances.size(); ++i) {
        advances[i] += advances[i - 1];
    }
}

namespace {

// Advance of each code unit of the paragraph, summed: prefix[i] is the
// width of the first i units, in 26.6 pixels.
std::vector<FT_Pos> AdvancePrefix(GdiFont& font, std::u16string_view paragraph,
                                  ParagraphDirection direction) {
    std::vector<FT_Pos> advances(paragraph.size() + 1, 0);
    AddAdvances(ShapeText(font, paragraph, direction), 0, advances);
    SumAdvances(advances);
    return advances;
}

TextLine MakeLine(GdiFont& font, std::u16string_view text, ParagraphDirection direction) {
    TextLine line;
    line.text = text;
    line.shaped = ShapeText(font, text, direction);
    line.width = WholePixels(line.shaped.width);
    return line;
}

}  // namespace

std::vector<TextLine> LayoutText(GdiFont& font, std::u16string_view text, bool wordBreak,
                                 int maxWidth) {
    std::vector<TextLine> lines;
    for (std::u16string_view paragraph : SplitAtLineEnds(text)) {
        // Wrapped lines keep the direction of their paragraph.
        const ParagraphDirection direction = DirectionOf(paragraph);
        if (!wordBreak) {
            lines.push_back(MakeLine(font, paragraph, direction));
            continue;
        }
        // Captures by reference and is used within this iteration only, while paragraph and
        // direction still exist.
        const auto prefix = [&] { return AdvancePrefix(font, paragraph, direction); };
        for (std::u16string_view piece : WrapToWidth(paragraph, maxWidth, prefix)) {
            lines.push_back(MakeLine(font, piece, direction));
        }
    }
    return lines;
}
