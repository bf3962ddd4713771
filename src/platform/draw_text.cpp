// DrawText: measures text and draws it into the selected bitmap.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "platform/draw_text_layout.h"
#include "platform/gdi.h"
#include "platform/gdi_device_context.h"
#include "platform/gdi_object.h"
#include "platform/glyph_painter.h"
#include "platform/text_layout.h"

namespace {

// Rect edges are summed in 64 bits and brought back into LONG range here, so a far-off rect
// saturates instead of wrapping.
LONG ClampToLong(int64_t value) {
    return static_cast<LONG>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// rect gives only the left edge, the top and the width to centre in; its bottom is not read, so
// lines run on below it.
void PaintLines(const std::vector<TextLine>& lines, const RECT& rect, UINT format,
                int64_t lineHeight, GdiFont& font, COLORREF colour, const DibSection& target) {
    const int64_t rectWidth = static_cast<int64_t>(rect.right) - rect.left;
    int64_t top = rect.top;
    for (const TextLine& line : lines) {
        // Ink may reach a line above or below its own; further out it cannot show.
        const bool visible = top - lineHeight < target.height && top + 2 * lineHeight > 0;
        if (visible) {
            const int64_t x = (format & DT_CENTER) ? rect.left + (rectWidth - line.width) / 2
                                                   : static_cast<int64_t>(rect.left);
            // PaintText is given the baseline, which lies the font's ascent below the top of the
            // line.
            PaintText(line.shaped, x, top + font.Metrics().ascent, colour, font.Glyphs(), target);
        }
        // Skipped lines advance too, so that the visible ones keep their places.
        top += lineHeight;
    }
}

}  // namespace

// dc must not be null. The stock font is replaced by a default font kept in the context; when
// making it fails, the pointer stays null and the next call tries again.
GdiFont* ContextFont(HDC dc) {
    if (!dc->state.font->stock) {
        return dc->state.font->font.get();
    }
    if (!dc->defaultFont) {
        LOGFONTA logFont{};
        // Negative, so an em of 16 pixels rather than a cell height. The face name stays empty,
        // which leaves the choice of face to fontconfig.
        logFont.lfHeight = -16;
        logFont.lfWeight = FW_NORMAL;
        dc->defaultFont = GdiFont::Create(logFont);
    }
    return dc->defaultFont.get();
}

int DrawTextLayout::Height() const {
    // The product is taken in 64 bits and capped, so a very long text cannot turn the height
    // negative.
    return static_cast<int>(
        std::min<int64_t>(lineHeight * static_cast<int64_t>(lines.size()), INT32_MAX));
}

// Of the format bits only DT_WORDBREAK and DT_EXTERNALLEADING matter here; centring is left to the
// painting. A negative width, from a rect with its sides swapped, counts as 0.
DrawTextLayout LayOutDrawText(HDC dc, std::u16string_view text, int64_t width, UINT format) {
    DrawTextLayout layout;
    layout.font = dc ? ContextFont(dc) : nullptr;
    if (!layout.font) {
        return layout;
    }
    layout.lines = LayoutText(*layout.font, text, (format & DT_WORDBREAK) != 0,
                              static_cast<int>(std::clamp<int64_t>(width, 0, INT32_MAX)));
    const FontMetrics& metrics = layout.font->Metrics();
    layout.lineHeight =
        metrics.height + ((format & DT_EXTERNALLEADING) ? metrics.externalLeading : 0);
    return layout;
}

bool MeasureDrawText(const DrawTextLayout& layout, RECT* rect) {
    if (!layout.font) {
        return false;
    }
    // Starting from 0 makes a text without lines set right equal to left.
    int widest = 0;
    for (const TextLine& line : layout.lines) {
        widest = std::max(widest, line.width);
    }
    rect->right = ClampToLong(static_cast<int64_t>(rect->left) + widest);
    rect->bottom = ClampToLong(static_cast<int64_t>(rect->top) + layout.Height());
    return true;
}

void PaintDrawText(HDC dc, const DrawTextLayout& layout, const RECT& rect, UINT format) {
    if (!dc || !layout.font) {
        return;
    }
    // Without bitmap pixels nothing is painted, yet DrawTextW still returns the text's height.
    if (const DibSection* target = dc->state.bitmap->bitmap.get()) {
        PaintLines(layout.lines, rect, format, layout.lineHeight, *layout.font,
                   dc->state.textColour, *target);
    }
}

// Measuring and drawing share one layout made from rect's width on entry, so DT_CALCRECT wraps at
// the old right edge before moving it.
int DrawTextW(HDC dc, const char16_t* text, int length, RECT* rect, UINT format) {
    if (!dc || !text || !rect || length < -1) {
        return 0;
    }
    const std::u16string_view view =
        length == -1 ? std::u16string_view(text) : std::u16string_view(text, length);
    const DrawTextLayout layout =
        LayOutDrawText(dc, view, static_cast<int64_t>(rect->right) - rect->left, format);
    if (!layout.font) {
        return 0;
    }
    if (format & DT_CALCRECT) {
        MeasureDrawText(layout, rect);
    } else {
        PaintDrawText(dc, layout, *rect, format);
    }
    // Both modes return the height of all lines, including those outside the bitmap.
    return layout.Height();
}
// Converts to UTF-16 in two passes, the first only counting units, and hands over to DrawTextW.
int DrawTextA(HDC dc, const char* text, int length, RECT* rect, UINT format) {
    if (!dc || !text || !rect || length < -1) {
        return 0;
    }
    const int bytes =
        length == -1
            ? static_cast<int>(std::min<size_t>(std::char_traits<char>::length(text), INT_MAX))
            : length;
    // A count of 0 units means failure below, so empty text has to branch off before the
    // conversion.
    if (bytes == 0) {
        return DrawTextW(dc, u"", 0, rect, format);
    }
    const int units = MultiByteToWideChar(CP_ACP, 0, text, bytes, nullptr, 0);
    if (units <= 0) {
        return 0;
    }
    std::u16string wide(static_cast<size_t>(units), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text, bytes, wide.data(), units);
    // The layout holds views into this string, which lives until the call returns.
    return DrawTextW(dc, wide.data(), units, rect, format);
}
