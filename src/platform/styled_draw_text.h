#pragma once
// DrawText for a text whose stretches are drawn in different fonts, each
// with its own underline and strike-out: laid out and shaped once, then
// measured and drawn from that layout like DrawTextLayout. Lines end and
// wrap as DrawText makes them. Not Win32 calls.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/gdi.h"
#include "platform/text_shaper.h"

class GdiFont;

// A stretch of the text, [begin, end) in code units, drawn in `font` (null:
// the font selected into the context). `style` is the caller's, handed back
// with each piece of the layout.
struct StyledRun {
    uint32_t begin = 0;
    uint32_t end = 0;
    HFONT font = nullptr;
    bool underline = false;
    bool strikeOut = false;
    int style = 0;
};

// One run's part of a line, shaped, with its glyphs placed from the line's
// left edge; it spans [left, right) of the line in 26.6 pixels.
struct StyledPiece {
    ShapedText shaped;
    GdiFont* font = nullptr;
    const StyledRun* run = nullptr;
    FT_Pos left = 0;
    FT_Pos right = 0;
    // How far its glyphs lean: columns to the right per row above the
    // baseline (0 for upright text).
    double slant = 0.0;
};

struct StyledLine {
    std::vector<StyledPiece> pieces;  // left to right
    int width = 0;                    // whole pixels
    int ascent = 0;                   // of its baseline below the line's top
};

enum class LineAlignment { Left, Centre, Right };

struct StyledTextLayout {
    GdiFont* font = nullptr;  // the context's font; null: nothing laid out
    std::vector<StyledLine> lines;
    int64_t lineHeight = 0;

    // The height DrawText would return: 0 without a font.
    int Height() const;
    // The left edge of a line of this width in rect.
    static int64_t LineLeft(const RECT& rect, int width, LineAlignment alignment);
};

// Lays out `text` for a rect `width` pixels wide. `runs` cover the text in
// order without gaps or overlaps; both must outlive the layout.
StyledTextLayout LayOutStyledText(HDC dc, std::u16string_view text,
                                  const std::vector<StyledRun>& runs, int64_t width, UINT format);

// Sets rect's right and bottom as DT_CALCRECT does; false, with rect
// unchanged, without a font.
bool MeasureStyledText(const StyledTextLayout& layout, RECT* rect);

// Draws the lines from rect's top, each aligned between rect's sides, in
// the context's text colour into its bitmap, with the underlines and
// strike-outs of their runs.
void PaintStyledText(HDC dc, const StyledTextLayout& layout, const RECT& rect,
                     LineAlignment alignment);
