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

std::optional<FaceMatch> Match(FcPattern* pattern, const char32_t* requiredChar) {
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPatternPtr found(FcFontMatch(nullptr, pattern, &result));
    if (!found) {
        return std::nullopt;
    }
    FcChar8* file = nullptr;
    if (FcPatternGetString(found.get(), FC_FILE, 0, &file) != FcResultMatch || !file) {
        return std::nullopt;
    }
    if (requiredChar) {
        FcCharSet* chars = nullptr;
        if (FcPatternGetCharSet(found.get(), FC_CHARSET, 0, &chars) != FcResultMatch ||
            !FcCharSetHasChar(chars, *requiredChar)) {
            return std::nullopt;
        }
    }
    FaceMatch match;
    match.file = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(found.get(), FC_INDEX, 0, &match.index);
    return match;
}

}  // namespace

std::optional<FaceMatch> MatchFace(const FaceRequest& request) {
    InitFontconfigOnce();
    FcPatternPtr pattern = RequestPattern(request);
    if (!pattern) {
        return std::nullopt;
    }
    return Match(pattern.get(), nullptr);
}

std::optional<FaceMatch> MatchFaceWithChar(const FaceRequest& request, char32_t codePoint) {
    InitFontconfigOnce();
    FcPatternPtr pattern = RequestPattern(request);
    FcCharSetPtr chars(FcCharSetCreate());
    if (!pattern || !chars || !FcCharSetAddChar(chars.get(), codePoint)) {
        return std::nullopt;
    }
    // Coverage of the character outranks the family in fontconfig's match.
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, chars.get());
    return Match(pattern.get(), &codePoint);
}
