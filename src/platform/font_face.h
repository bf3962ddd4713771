#pragma once
// One FreeType face at a pixel size, with its HarfBuzz font and the bold or
// italic it must synthesise.

#include <memory>
#include <string>

#include "platform/font_handles.h"
#include "platform/font_match.h"

// The slant of synthetic italic: x += 0.2126 y, as FreeType's oblique.
constexpr FT_Fixed kObliqueShear = 0x0366A;

class FontFace {
  public:
    // Opens the matched file with the given library (which must outlive the
    // face); bold or italic that the request asks and the face lacks will be
    // synthesised. Null on failure.
    static std::unique_ptr<FontFace> Open(FT_Library library, const FaceMatch& match,
                                          const FaceRequest& request);
    // Sizes the face to an em of emSize (26.6 pixels).
    bool SetEmSize(FT_F26Dot6 emSize);

    FT_Face Face() const { return face_.get(); }
    hb_font_t* Shaper() const { return shaper_.get(); }
    bool HasChar(char32_t codePoint) const {
        return FT_Get_Char_Index(face_.get(), codePoint) != 0;
    }
    bool SameFile(const FaceMatch& match) const {
        return match.file == match_.file && match.index == match_.index;
    }

    // Outline widening of synthetic bold (26.6 pixels; 0 when not bold);
    // glyph advances grow by the same amount.
    FT_Pos BoldStrength() const { return boldStrength_; }
    bool SynthesiseItalic() const { return synthesiseItalic_; }
    // How far the glyphs lean: columns to the right per row above the
    // baseline, from the face's italic angle or the synthetic slant.
    double Slant() const;

  private:
    FaceMatch match_;
    bool synthesiseBold_ = false;
    bool synthesiseItalic_ = false;
    FT_Pos boldStrength_ = 0;
    // The HarfBuzz font refers to the face, so it goes first.
    FtFacePtr face_;
    HbFontPtr shaper_;
};
