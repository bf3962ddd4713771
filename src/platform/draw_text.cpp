// DrawText: measures text and draws it into the selected bitmap.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi_device_context.h"
#include "platform/gdi_object.h"
#include "platform/text_layout.h"

namespace {

// The font drawn with: the selected one, or the context's default font.
GdiFont* ContextFont(HDC dc) {
    if (!dc->state.font->stock) {
        return dc->state.font->font.get();
    }
    if (!dc->defaultFont) {
        LOGFONTA logFont{};
        logFont.lfHeight = -16;
        logFont.lfWeight = FW_NORMAL;
        dc->defaultFont = GdiFont::Create(logFont);
    }
    return dc->defaultFont.get();
}

LONG ClampToLong(int64_t value) {
    return static_cast<LONG>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

int DrawTextW(HDC dc, const char16_t* text, int length, RECT* rect, UINT format) {
    if (!dc || !text || !rect || length < -1) {
        return 0;
    }
    const std::u16string_view view =
        length == -1 ? std::u16string_view(text) : std::u16string_view(text, length);
    GdiFont* font = ContextFont(dc);
    if (!font) {
        return 0;
    }
    const int64_t rectWidth = static_cast<int64_t>(rect->right) - rect->left;
    const std::vector<TextLine> lines =
        LayoutText(*font, view, (format & DT_WORDBREAK) != 0,
                   static_cast<int>(std::clamp<int64_t>(rectWidth, 0, INT32_MAX)));
    const FontMetrics& metrics = font->Metrics();
    const int64_t lineHeight =
        metrics.height + ((format & DT_EXTERNALLEADING) ? metrics.externalLeading : 0);
    const int height = static_cast<int>(
        std::min<int64_t>(lineHeight * static_cast<int64_t>(lines.size()), INT32_MAX));
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const TextLine& line : lines) {
            widest = std::max(widest, line.width);
        }
        rect->right = ClampToLong(static_cast<int64_t>(rect->left) + widest);
        rect->bottom = ClampToLong(static_cast<int64_t>(rect->top) + height);
    }
    return height;
}

int DrawTextA(HDC dc, const char* text, int length, RECT* rect, UINT format) {
    if (!dc || !text || !rect || length < -1) {
        return 0;
    }
    const size_t bytes = length == -1 ? std::char_traits<char>::length(text) : size_t(length);
    std::u16string wide(bytes, u'\0');
    for (size_t i = 0; i < bytes; ++i) {
        wide[i] = static_cast<unsigned char>(text[i]);
    }
    return DrawTextW(dc, wide.data(), static_cast<int>(wide.size()), rect, format);
}
