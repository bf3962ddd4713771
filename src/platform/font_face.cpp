#include "platform/font_face.h"

#include <hb-ft.h>

#include <cmath>
#include FT_TRUETYPE_TABLES_H

namespace {

// Synthetic bold widens outlines by 1/24 of the em, as FreeType's own
// emboldening does.
constexpr FT_Pos kBoldDivisor = 24;
constexpr int kBoldWeight = 600;

// The face's own weight: fontconfig's answer may already carry the
// requested style when its configuration synthesises it.
int FaceWeight(FT_Face face) {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWeightClass > 0) {
        return os2->usWeightClass;
    }
    return (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
}

}  // namespace

std::unique_ptr<FontFace> FontFace::Open(FT_Library library, const FaceMatch& match,
                                         const FaceRequest& request) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, match.file.c_str(), match.index, &face) != 0) {
        return nullptr;
    }
    FtFacePtr owned(face);
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        return nullptr;
    }
    // Out of memory throws: null means the file cannot be used.
    auto result = std::make_unique<FontFace>();
    result->match_ = match;
    result->synthesiseBold_ = request.weight >= kBoldWeight && FaceWeight(face) < kBoldWeight;
    result->synthesiseItalic_ = request.italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
    result->face_ = std::move(owned);
    return result;
}

double FontFace::Slant() const {
    if (synthesiseItalic_) return kObliqueShear / 65536.0;
    const auto* post =
        static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face_.get(), FT_SFNT_POST));
    if (!post || post->italicAngle == 0) return 0.0;
    // The angle is counted counter-clockwise from the vertical, in degrees.
    return -std::tan(post->italicAngle / 65536.0 * M_PI / 180.0);
}

bool FontFace::SetEmSize(FT_F26Dot6 emSize) {
    // At 72 dots per inch a point is a pixel.
    if (FT_Set_Char_Size(face_.get(), 0, emSize, 72, 72) != 0) {
        return false;
    }
    shaper_.reset(hb_ft_font_create_referenced(face_.get()));
    if (!shaper_) {
        return false;
    }
    boldStrength_ = synthesiseBold_ ? emSize / kBoldDivisor : 0;
    return true;
}
