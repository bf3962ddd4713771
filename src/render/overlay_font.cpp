/*
 * Fills the render state's logFont from a FontSpec and creates the main font from it; italic and
 * bold variants are derived from that same logFont on demand and cached in styleFonts.
 * CreateOverlayFont therefore has to run before StyleFont, and it drops the cached variants each
 * time. The render state owns all these fonts.
 */
#include "render/overlay_font.h"

#include <climits>
#include <cstring>

#include "render/render_state.h"

namespace {

constexpr char kFallbackFace[] = "Arial";

int ScreenPixelsPerInch() {
    HDC screen = GetDC(nullptr);
    int pixelsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return pixelsPerInch;
}

// The magnitude of a point size; the most negative int has none that fits,
// so it is taken as the largest one.
int PointSizeMagnitude(int32_t height) {
    if (height == INT_MIN) return INT_MAX;
    return height < 0 ? -height : height;
}

// Copies at most LF_FACESIZE - 1 characters; reads no further than that.
void CopyFaceName(char (&target)[LF_FACESIZE], const char* name) {
    size_t length = 0;
    while (length < LF_FACESIZE - 1 && name[length] != '\0') ++length;
    std::memcpy(target, name, length);
    target[length] = '\0';
}

}  // namespace

const char* OverlayFaceName(const char* requestedName) {
    if (!requestedName || requestedName[0] == '\0') return nullptr;
    return requestedName;
}

int CreateOverlayFont(RenderState* renderState, const FontSpec* fontSpec) {
    LOGFONTA& logFont = renderState->logFont;
    std::memset(&logFont, 0, sizeof(logFont));
    // A negative lfHeight asks for a character height rather than a cell height: size 24 or -24 at
    // 96 pixels per inch gives 24 * 125 / 96 = 31.25, rounded and negated to -31.
    logFont.lfHeight = -MulDiv(PointSizeMagnitude(fontSpec->height), 125, ScreenPixelsPerInch());
    logFont.lfWidth = 0;
    logFont.lfWeight = fontSpec->weight;
    logFont.lfEscapement = fontSpec->escapement;
    logFont.lfOrientation = fontSpec->orientation;
    logFont.lfItalic = fontSpec->italic;
    logFont.lfUnderline = fontSpec->underline;
    logFont.lfStrikeOut = fontSpec->strikeOut;
    logFont.lfCharSet = fontSpec->charSet;
    logFont.lfOutPrecision = fontSpec->outPrecision;
    logFont.lfClipPrecision = fontSpec->clipPrecision;
    logFont.lfQuality = fontSpec->quality;
    logFont.lfPitchAndFamily = fontSpec->pitchAndFamily;

    const char* face = OverlayFaceName(fontSpec->faceName);
    CopyFaceName(logFont.lfFaceName, face ? face : kFallbackFace);

    if (renderState->font) {
        DeleteObject(renderState->font);
        renderState->font = nullptr;
    }
    // The variants were made from the previous logFont and would keep its face and size.
    DeleteStyleFonts(renderState);
    renderState->font = CreateFontIndirectA(&logFont);
    renderState->styleDirty = true;
    return renderState->font ? 0 : -1;
}

HFONT StyleFont(RenderState* renderState, bool italic, bool bold) {
    const LOGFONTA& base = renderState->logFont;
    const bool addItalic = italic && !base.lfItalic;
    // Weights from FW_BOLD up count as bold already, so 900 is not lowered to 700.
    const bool addBold = bold && base.lfWeight < FW_BOLD;
    if (!addItalic && !addBold) return nullptr;
    // Slot 1 is italic, 2 bold, 3 both. A creation that fails leaves the slot null, so the next
    // call tries again.
    HFONT& font = renderState->styleFonts[(addItalic ? 1 : 0) | (addBold ? 2 : 0)];
    if (!font) {
        LOGFONTA logFont = base;
        if (addItalic) logFont.lfItalic = 1;
        if (addBold) logFont.lfWeight = FW_BOLD;
        font = CreateFontIndirectA(&logFont);
    }
    return font;
}

void DeleteStyleFonts(RenderState* renderState) {
    for (HFONT& font : renderState->styleFonts) {
        if (font) DeleteObject(font);
        // Nulled so that StyleFont makes the font anew and a repeated call deletes nothing twice.
        font = nullptr;
    }
}
