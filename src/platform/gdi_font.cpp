/*
 * Turns a LOGFONTA into a sized font and picks a face for each character. Create matches and opens
 * the primary face, sizes it, then derives the metrics from that size. FaceFor tries the primary
 * face first and then fallbacks, which are loaded on demand at the same em size and remembered by
 * character.
 */
#include "platform/gdi_font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/codepage.h"
#include "platform/utf16_text.h"

namespace {

// Larger ems are drawn at this size: glyph images grow with its square.
constexpr double kMaxEmPixels = 4096;
// The cell height of a LOGFONTA that names none.
constexpr int kDefaultCellHeight = 16;

// The face name of a LOGFONTA, in the ANSI code page, as UTF-8.
std::string FaceNameUtf8(const LOGFONTA& logFont) {
    // A name that fills all 32 bytes has no terminator, so the search is bounded.
    const size_t length = strnlen(logFont.lfFaceName, LF_FACESIZE);
    if (length == 0) {
        return std::string();
    }
    char16_t wide[LF_FACESIZE];
    const int units = MultiByteToWideChar(CP_ACP, 0, logFont.lfFaceName, static_cast<int>(length),
                                          wide, LF_FACESIZE);
    return Utf16ToUtf8(std::u16string_view(wide, static_cast<size_t>(units)));
}

FaceRequest RequestFor(const LOGFONTA& logFont) {
    FaceRequest request;
    request.family = FaceNameUtf8(logFont);
    // 0 is "don't care": the regular weight.
    request.weight = logFont.lfWeight <= 0 ? FW_NORMAL : std::min<LONG>(logFont.lfWeight, 1000);
    request.italic = logFont.lfItalic != 0;
    return request;
}

// A negative height is the em; a positive one the cell (ascent + descent).
double EmPixels(FT_Face face, LONG height) {
    // Converting before negating keeps the lowest LONG from overflowing.
    if (height < 0) {
        return -static_cast<double>(height);
    }
    return EmForCellHeight(face, height == 0 ? kDefaultCellHeight : height);
}

}  // namespace

std::unique_ptr<GdiFont> GdiFont::Create(const LOGFONTA& logFont) {
    // Out of memory throws; null is kept for "no face for this description".
    auto font = std::make_unique<GdiFont>();
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        return nullptr;
    }
    font->library_.reset(library);
    font->request_ = RequestFor(logFont);
    const std::optional<FaceMatch> match = MatchFace(font->request_);
    if (!match) {
        return nullptr;
    }
    font->primary_ = FontFace::Open(library, *match, font->request_);
    if (!font->primary_) {
        return nullptr;
    }
    // The em is kept in 1/64 pixel. A cell height of 24 on a face with 2000 units per em and
    // ascent + descent of 2400 gives an em of 20, stored as 1280.
    const double em = std::min(EmPixels(font->primary_->Face(), logFont.lfHeight), kMaxEmPixels);
    font->emSize_ = std::max<FT_F26Dot6>(1, std::lround(em * 64));
    if (!font->primary_->SetEmSize(font->emSize_)) {
        return nullptr;
    }
    // Uses the rounded size the face was set to, not em, so that metrics and glyphs agree.
    font->metrics_ = ComputeFontMetrics(font->primary_->Face(), font->emSize_ / 64.0);
    font->buffer_.reset(hb_buffer_create());
    // HarfBuzz returns an inert buffer rather than null when memory runs out, so the pointer alone
    // tells nothing.
    if (!hb_buffer_allocation_successful(font->buffer_.get())) {
        return nullptr;
    }
    return font;
}

// When no fallback has the character either, the primary face is returned, so callers always get a
// face.
FontFace& GdiFont::FaceFor(char32_t codePoint) {
    if (primary_->HasChar(codePoint)) {
        return *primary_;
    }
    auto known = fallbackFor_.find(codePoint);
    FontFace* face = known != fallbackFor_.end() ? known->second : LoadFallback(codePoint);
    return face ? *face : *primary_;
}

// Finds, and if necessary opens, the fallback face for a character the primary face lacks. Null
// when there is none.
FontFace* GdiFont::LoadFallback(char32_t codePoint) {
    FontFace* chosen = nullptr;
    if (!fallbackFonts_) {
        fallbackFonts_ = std::make_unique<FallbackFonts>(request_);
    }
    const std::optional<FaceMatch> match = fallbackFonts_->FindFor(codePoint);
    // The primary file has already failed for this character, so opening it again would not help.
    if (match && !primary_->SameFile(*match)) {
        auto loaded = std::find_if(fallbacks_.begin(), fallbacks_.end(),
                                   [&](const auto& face) { return face->SameFile(*match); });
        if (loaded != fallbacks_.end()) {
            // One face serves all the characters found in its file, so it is opened only once.
            chosen = loaded->get();
        } else if (auto face = FontFace::Open(library_.get(), *match, request_);
                   face && face->SetEmSize(emSize_)) {
            fallbacks_.push_back(std::move(face));
            chosen = fallbacks_.back().get();
        }
    }
    // The search went by fontconfig's character set; the face's own character map decides. A face
    // rejected here stays loaded for other characters.
    if (chosen && !chosen->HasChar(codePoint)) {
        chosen = nullptr;
    }
    // Null is stored as well, so a character without a fallback is searched for only once.
    fallbackFor_[codePoint] = chosen;
    return chosen;
}
