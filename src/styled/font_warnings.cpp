/*
 * Turns libass's font-choice messages into missing-font warnings. A message is parsed into the
 * requested name and the chosen face, the name is checked against those already seen, and the
 * face's names are then read from its font file through fontconfig. The sink is called only when
 * the face has names and the requested one is not among them, ignoring case.
 */
#include "styled/font_warnings.h"

#include <fontconfig/fontconfig.h>
// After fontconfig.h, which it needs.
#include <fontconfig/fcfreetype.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

namespace {

std::string Folded(std::string text) {
    // The unsigned char parameter matters: tolower is undefined for the negative values a plain
    // char can hold above 0x7F.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// libass says "fontselect: (NAME, BOLD, ITALIC) -> FILE, INDEX, POSTSCRIPT"
// for each font it selects. NAME and FILE may hold commas, so the fields
// are taken from the ends inwards.
struct FontChoice {
    std::string name;
    std::string file;
    int index = 0;
};

// With "fontselect: (Foo, Bar, 700, 0) -> /f/a,b.ttc, 1, FooBar" the last two separators on each
// side cut off the trailing fields, leaving name "Foo, Bar", file "/f/a,b.ttc" and index 1.
bool ParseChoice(const std::string& text, FontChoice* choice) {
    static const std::string kPrefix = "fontselect: (";
    if (text.compare(0, kPrefix.size(), kPrefix) != 0) return false;
    const size_t arrow = text.rfind(") -> ");
    if (arrow == std::string::npos || arrow < kPrefix.size()) return false;
    const std::string request = text.substr(kPrefix.size(), arrow - kPrefix.size());
    const size_t italic = request.rfind(", ");
    // A separator at 0 is refused because italic - 1 would wrap round and make the next search
    // cover the whole string.
    if (italic == std::string::npos || italic == 0) return false;
    const size_t bold = request.rfind(", ", italic - 1);
    if (bold == std::string::npos) return false;
    choice->name = request.substr(0, bold);
    const std::string result = text.substr(arrow + 5);
    const size_t postscript = result.rfind(", ");
    if (postscript == std::string::npos || postscript == 0) return false;
    const size_t index = result.rfind(", ", postscript - 1);
    if (index == std::string::npos) return false;
    choice->file = result.substr(0, index);
    choice->index = std::atoi(result.c_str() + index + 2);
    return !choice->name.empty() && !choice->file.empty();
}

void AddStrings(FcPattern* pattern, const char* object, std::set<std::string>* names) {
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; ++i) {
        // The pattern owns the string, so the set takes a copy that outlives it.
        names->insert(reinterpret_cast<const char*>(value));
    }
}

}  // namespace

FaceIdentity IdentifyFace(const std::string& path, int index) {
    FaceIdentity face;
    int count = 0;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(
        FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), index, nullptr, &count),
        &FcPatternDestroy);
    if (!pattern) return face;
    FcChar8* family = nullptr;
    if (FcPatternGetString(pattern.get(), FC_FAMILY, 0, &family) == FcResultMatch) {
        face.family = reinterpret_cast<const char*>(family);
    }
    AddStrings(pattern.get(), FC_FAMILY, &face.names);
    AddStrings(pattern.get(), FC_FULLNAME, &face.names);
    AddStrings(pattern.get(), FC_POSTSCRIPT_NAME, &face.names);
    return face;
}

void FontWarnings::Message(const std::string& text) {
    FontChoice choice;
    if (!ParseChoice(text, &choice)) return;
    // libass asks for vertical faces with an @ before the name.
    std::string name = choice.name;
    if (name.size() > 1 && name[0] == '@') name.erase(0, 1);
    // Recorded before the font file is opened, so a name costs one query at most, whatever its
    // case, its @ or the number of styles asked for.
    if (!seen_.insert(Folded(name)).second) return;
    const FaceIdentity face = IdentifyFace(choice.file, choice.index);
    // Without names there is nothing to compare, as for a font in memory, so no warning is given.
    if (face.names.empty()) return;
    for (const std::string& carried : face.names) {
        if (Folded(carried) == Folded(name)) return;
    }
    // Calling an empty std::function would throw.
    if (sink_) {
        sink_("font \"" + name + "\" is not installed; drawn with \"" + face.family + "\" instead");
    }
}
