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

// The configuration faces are matched and sorted in: the system's, with
// the same language under every locale. Null means fontconfig's default.
FcConfig* MatchConfig();

// The request as a fontconfig pattern, with the configuration's
// substitutions applied; null when out of memory.
FcPatternPtr PreparedPattern(const FaceRequest& request);

// The file and index a fontconfig font pattern names.
std::optional<FaceMatch> FaceOf(const FcPattern* font);

// The best face for the request; nothing when fontconfig knows no font.
std::optional<FaceMatch> MatchFace(const FaceRequest& request);
