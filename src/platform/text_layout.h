#pragma once
// The lines DrawText makes of a text: line ends break lines, and with word
// breaking lines wrap at spaces to fit a width.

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
