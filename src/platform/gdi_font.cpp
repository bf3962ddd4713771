#include "platform/gdi_font.h"

#include <cstdlib>
#include <new>

std::unique_ptr<GdiFont> GdiFont::Create(const LOGFONTA& logFont) {
    auto font = std::unique_ptr<GdiFont>(new (std::nothrow) GdiFont);
    if (!font) {
        return nullptr;
    }
    const int em = logFont.lfHeight == 0 ? 16 : std::abs(logFont.lfHeight);
    font->metrics_.ascent = em;
    font->metrics_.descent = em / 5;
    font->metrics_.height = font->metrics_.ascent + font->metrics_.descent;
    return font;
}
