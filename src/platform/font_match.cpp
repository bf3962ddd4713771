#include "platform/font_match.h"

#include <mutex>

#include "platform/font_handles.h"

namespace {

// fontconfig adds the languages of the process locale to every pattern
// before the configuration's rules run, and rules of the system's
// configuration prefer faces for those languages: under a Chinese or
// Japanese locale a CJK face would draw Latin text. This rule, read before
// all others, sets the language the C locale gives instead, so that faces
// are chosen alike under every locale; glyphs a face lacks still come from
// the fallback faces.
constexpr const char kFixedLanguageRule[] = R"(<?xml version="1.0"?>
<fontconfig>
  <match target="pattern">
    <edit name="lang" mode="assign_replace"><string>en</string></edit>
  </match>
</fontconfig>
)";

// The system's configuration (or the one FONTCONFIG_FILE names) after the
// rule above, made once; null when it cannot be had, and the default
// configuration is used.
FcConfig* MakeMatchConfig() {
    FcConfig* config = FcConfigCreate();
    if (!config) return nullptr;
    if (!FcConfigParseAndLoadFromMemory(
            config, reinterpret_cast<const FcChar8*>(kFixedLanguageRule), FcTrue) ||
        !FcConfigParseAndLoad(config, nullptr, FcTrue) || !FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        return nullptr;
    }
    return config;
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

FcConfig* MatchConfig() {
    static FcConfig* config = nullptr;
    static std::once_flag once;
    std::call_once(once, [] { config = MakeMatchConfig(); });
    return config;
}

FcPatternPtr PreparedPattern(const FaceRequest& request) {
    FcConfig* config = MatchConfig();
    FcPatternPtr pattern = RequestPattern(request);
    if (pattern) {
        FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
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
    FcPatternPtr found(FcFontMatch(MatchConfig(), pattern.get(), &result));
    return found ? FaceOf(found.get()) : std::nullopt;
}
