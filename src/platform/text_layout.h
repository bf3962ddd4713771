#pragma once
// The lines DrawText makes of a text: line ends break lines, and with word
// breaking lines wrap at spaces to fit a width.

#include <functional>
#include <string_view>
#include <vector>

#include "platform/text_shaper.h"

class GdiFont;

struct TextLine {
    std::u16string_view text;
    ShapedText shaped;
    int width = 0;  // advance width in whole pixels
};

// Carriage return, line feed and the pair of them each end a line; a line
// end at the very end of the text starts no further line. With wordBreak,
// a line wider than maxWidth wraps after its last space that lets it fit,
// or between two ideographs; a word wider than maxWidth gets a line of its
// own, and spaces at the end of a line take no room.
std::vector<TextLine> LayoutText(GdiFont& font, std::u16string_view text, bool wordBreak,
                                 int maxWidth);

// The parts of LayoutText that a layout in several fonts shares with it.
// The paragraphs between line ends.
std::vector<std::u16string_view> SplitAtLineEnds(std::u16string_view text);
// A width in 26.6 pixels rounded to whole pixels, never below 0.
int WholePixels(FT_Pos width);
// Greedy wrapping of a paragraph into lines of at most maxWidth pixels (at
// least one segment each). prefixOf gives the width of the paragraph's
// first i code units at index i; it is called only when a line may wrap.
std::vector<std::u16string_view> WrapToWidth(std::u16string_view paragraph, int maxWidth,
                                             const std::function<std::vector<FT_Pos>()>& prefixOf);
// Adds each glyph's advance to the code unit it stands for, `offset` units
// into the paragraph; then SumAdvances turns the advances into the prefix.
void AddAdvances(const ShapedText& shaped, size_t offset, std::vector<FT_Pos>& advances);
void SumAdvances(std::vector<FT_Pos>& advances);
