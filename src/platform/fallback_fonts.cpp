/*
 * Has fontconfig sort its fonts for a request once, then answers lookups by character from that
 * list. If the pattern or the sort fails the list stays null, and every lookup finds nothing.
 */
#include "platform/fallback_fonts.h"

FallbackFonts::FallbackFonts(const FaceRequest& request) {
    FcPatternPtr pattern = PreparedPattern(request);
    if (!pattern) {
        return;
    }
    FcResult result = FcResultNoMatch;
    fonts_.reset(FcFontSort(MatchConfig(), pattern.get(), FcTrue, nullptr, &result));
}

std::optional<FaceMatch> FallbackFonts::FindFor(char32_t codePoint) const {
    if (!fonts_) {
        return std::nullopt;
    }
    for (int i = 0; i < fonts_->nfont; ++i) {
        const FcPattern* font = fonts_->fonts[i];
        FcCharSet* chars = nullptr;
        FcBool scalable = FcFalse;
        // The character set still belongs to the font's pattern, so it is not freed here.
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) == FcResultMatch &&
            FcCharSetHasChar(chars, codePoint) &&
            FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable) {
            return FaceOf(font);
        }
    }
    return std::nullopt;
}
