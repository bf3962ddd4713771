#pragma once
// The fonts that supply characters a face lacks.

#include <optional>

#include "platform/font_handles.h"
#include "platform/font_match.h"

// The fonts fontconfig falls back to for a request, closest first, each
// adding characters the ones before it lack.
class FallbackFonts {
  public:
    explicit FallbackFonts(const FaceRequest& request);

    // The first scalable font that has the character; nothing when none has.
    std::optional<FaceMatch> FindFor(char32_t codePoint) const;

  private:
    FcFontSetPtr fonts_;
};
