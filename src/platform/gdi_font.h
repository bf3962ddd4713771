#pragma once
// A font made from a LOGFONTA: the face fontconfig chose, sized as the
// LOGFONTA asks, its metrics, and the faces that supply characters it lacks.

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/fallback_fonts.h"
#include "platform/font_face.h"
#include "platform/font_handles.h"
#include "platform/font_match.h"
#include "platform/font_metrics.h"
#include "platform/gdi.h"
#include "platform/glyph_cache.h"

class GdiFont {
  public:
    // Null when no face can be loaded for the description.
    static std::unique_ptr<GdiFont> Create(const LOGFONTA& logFont);

    const FontMetrics& Metrics() const { return metrics_; }
    FontFace& Primary() { return *primary_; }
    // The face that draws the character: the primary face when it has it,
    // otherwise a face fontconfig names for it (the primary face when none).
    FontFace& FaceFor(char32_t codePoint);
    // A buffer for shaping, kept to spare allocations.
    hb_buffer_t* ShapingBuffer() { return buffer_.get(); }
    GlyphCache& Glyphs() { return glyphs_; }

  private:
    FontFace* LoadFallback(char32_t codePoint);

    FaceRequest request_;
    FT_F26Dot6 emSize_ = 0;
    FontMetrics metrics_;
    // Each font has its own FreeType library, so fonts on different threads
    // share nothing. Declared before the faces, which must be freed first.
    FtLibraryPtr library_;
    std::unique_ptr<FontFace> primary_;
    std::vector<std::unique_ptr<FontFace>> fallbacks_;
    // Made when the primary face first lacks a character.
    std::unique_ptr<FallbackFonts> fallbackFonts_;
    // The face chosen for each character the primary face lacks (null: none).
    std::unordered_map<char32_t, FontFace*> fallbackFor_;
    HbBufferPtr buffer_;
    GlyphCache glyphs_;
};
