#pragma once
// The lines DrawText makes of a text: line ends break lines, and with word
// breaking lines wrap at spaces to fit a width.

#include <string_view>
#include <vector>

class GdiFont;

struct TextLine {
    std::u16string_view text;
    int width = 0;  // advance width in pixels, trailing spaces excluded
};

// Carriage return, line feed and the pair of them each end a line; a line
// end at the very end of the text starts no further line. With wordBreak,
// a line that is wider than maxWidth is broken after its last space that
// lets it fit; a word wider than maxWidth gets a line of its own.
std::vector<TextLine> LayoutText(GdiFont& font, std::u16string_view text, bool wordBreak,
                                 int maxWidth);
