#pragma once
// Finding font files through fontconfig.

#include <optional>
#include <string>

#include "platform/font_handles.h"

// What a LOGFONTA asks for.
struct FaceRequest {
    std::string family;  // UTF-8; empty for the default face
    int weight = 400;    // OpenType weight, 1 to 1000
    bool italic = false;
};

// The face fontconfig chose: a file and the face's index in it.
struct FaceMatch {
    std::string file;
    int index = 0;
};

// The best face for the request; nothing when fontconfig knows no font.
std::optional<FaceMatch> MatchFace(const FaceRequest& request);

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
