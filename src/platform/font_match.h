#pragma once
// Finding font files through fontconfig.

#include <optional>
#include <string>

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

// The face closest to the request that has the character; nothing when no
// font on the machine has it.
std::optional<FaceMatch> MatchFaceWithChar(const FaceRequest& request, char32_t codePoint);
