#pragma once
// DrawText in two steps, for a caller that places a text by its measured
// height before drawing it: the text is laid out and shaped once, and both
// the measuring and the drawing read that layout. Not Win32 calls.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/gdi.h"
#include "platform/text_layout.h"

struct DrawTextLayout {
    GdiFont* font = nullptr;  // null when the context has no font: nothing laid out
    // Views into the text laid out, which must outlive the layout.
    std::vector<TextLine> lines;
    int64_t lineHeight = 0;

    // The height DrawText returns for the text: 0 without a font.
    int Height() const;
};

// The font DrawText draws with in dc: the selected one, or the context's
// default font; null when none can be made.
GdiFont* ContextFont(HDC dc);

// The lines DrawText(dc, text, rect, format) makes for a rect `width`
// pixels wide, in the font selected into dc.
DrawTextLayout LayOutDrawText(HDC dc, std::u16string_view text, int64_t width, UINT format);

// What DrawText with DT_CALCRECT does to rect; false, with rect unchanged,
// when the layout has no font.
bool MeasureDrawText(const DrawTextLayout& layout, RECT* rect);

// Draws the layout into the bitmap selected into dc as DrawText without
// DT_CALCRECT does.
void PaintDrawText(HDC dc, const DrawTextLayout& layout, const RECT& rect, UINT format);
