#include "platform/font_match.h"

#include <mutex>

#include "platform/font_handles.h"

namespace {

void InitFontconfigOnce() {
    static std::once_flag once;
    std::call_once(once, [] { FcInit(); });
}

FcPatternPtr RequestPattern(const FaceRequest& request) {
    FcPatternPtr pattern(FcPatternCreate());
    if (!pattern) {
        return nullptr;
    }
    if (!request.family.empty()) {
        FcPatternAddString(pattern.get(), FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(request.family.c_str()));
    }
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(request.weight));
    FcPatternAddInteger(pattern.get(), FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    return pattern;
}

}  // namespace

FcPatternPtr PreparedPattern(const FaceRequest& request) {
    InitFontconfigOnce();
    FcPatternPtr pattern = RequestPattern(request);
    if (pattern) {
        FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
        FcDefaultSubstitute(pattern.get());
    }
    return pattern;
}

std::optional<FaceMatch> FaceOf(const FcPattern* font) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) {
        return std::nullopt;
    }
    FaceMatch match;
    match.file = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(font, FC_INDEX, 0, &match.index);
    return match;
}

std::optional<FaceMatch> MatchFace(const FaceRequest& request) {
    FcPatternPtr pattern = PreparedPattern(request);
    if (!pattern) {
        return std::nullopt;
    }
    FcResult result = FcResultNoMatch;
    FcPatternPtr found(FcFontMatch(nullptr, pattern.get(), &result));
    return found ? FaceOf(found.get()) : std::nullopt;
}
