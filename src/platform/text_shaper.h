#pragma once
// Shaping one line of text with HarfBuzz: bidirectional runs in visual
// order, each split where the face that has its characters or the script
// changes.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/font_handles.h"

class FontFace;
class GdiFont;

struct PlacedGlyph {
    FontFace* face = nullptr;
    uint32_t glyph = 0;
    FT_Pos x = 0;  // pen position from the line's left edge, 26.6 pixels
    FT_Pos y = 0;  // offset above the baseline, 26.6 pixels
    FT_Pos advance = 0;
    uint32_t cluster = 0;  // index of the first code unit the glyph stands for
};

struct ShapedText {
    std::vector<PlacedGlyph> glyphs;  // left to right
    FT_Pos width = 0;                 // sum of the advances, 26.6 pixels
};

// The direction lines of a paragraph are laid out in.
enum class ParagraphDirection { FromText, LeftToRight, RightToLeft };

// The paragraph direction of a text: that of its first strong character,
// left to right when it has none.
ParagraphDirection DirectionOf(std::u16string_view text);

// FromText takes the direction from the text itself; a line wrapped out of a
// paragraph takes the paragraph's.
ShapedText ShapeText(GdiFont& font, std::u16string_view text,
                     ParagraphDirection direction = ParagraphDirection::FromText);
