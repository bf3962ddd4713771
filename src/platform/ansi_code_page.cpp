#include "platform/ansi_code_page.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct LanguageCodePage {
    const char* language;
    UINT codePage;
};

// Languages by their ISO 639 code, with the ANSI code page of their Windows
// system locale.
constexpr LanguageCodePage kLanguages[] = {
    {"ja", 932},  {"ko", 949},  {"th", 874},  {"vi", 1258}, {"el", 1253}, {"tr", 1254},
    {"az", 1254}, {"uz", 1254}, {"he", 1255}, {"iw", 1255}, {"yi", 1255}, {"ar", 1256},
    {"fa", 1256}, {"ur", 1256}, {"lt", 1257}, {"lv", 1257}, {"et", 1257}, {"ru", 1251},
    {"uk", 1251}, {"be", 1251}, {"bg", 1251}, {"mk", 1251}, {"sr", 1251}, {"kk", 1251},
    {"ky", 1251}, {"tt", 1251}, {"mn", 1251}, {"ba", 1251}, {"tg", 1251}, {"pl", 1250},
    {"cs", 1250}, {"sk", 1250}, {"hu", 1250}, {"sl", 1250}, {"hr", 1250}, {"bs", 1250},
    {"ro", 1250}, {"sq", 1250}, {"en", 1252}, {"fr", 1252}, {"de", 1252}, {"es", 1252},
    {"it", 1252}, {"pt", 1252}, {"nl", 1252}, {"da", 1252}, {"sv", 1252}, {"nb", 1252},
    {"nn", 1252}, {"no", 1252}, {"fi", 1252}, {"is", 1252}, {"ga", 1252}, {"gd", 1252},
    {"cy", 1252}, {"br", 1252}, {"ca", 1252}, {"eu", 1252}, {"gl", 1252}, {"oc", 1252},
    {"af", 1252}, {"ms", 1252}, {"id", 1252}, {"sw", 1252}, {"fo", 1252}, {"lb", 1252},
    {"rm", 1252}, {"fy", 1252}, {"zu", 1252}, {"xh", 1252}, {"tn", 1252}, {"fil", 1252},
};

// Chinese: the traditional-script territories use Big5, the others GBK.
UINT ChineseCodePage(const std::string& territory) {
    if (territory == "TW" || territory == "HK" || territory == "MO") return 950;
    return 936;
}

}  // namespace

UINT AnsiCodePageForLocale(const char* locale) {
    if (!locale || !*locale) return 0;
    const std::string name(locale);
    const size_t languageEnd = name.find_first_of("_.@");
    const std::string language = name.substr(0, languageEnd);
    std::string territory;
    if (languageEnd != std::string::npos && name[languageEnd] == '_') {
        const size_t territoryEnd = name.find_first_of(".@", languageEnd + 1);
        territory = name.substr(languageEnd + 1, territoryEnd - languageEnd - 1);
    }
    const size_t at = name.find('@');
    const std::string modifier = at == std::string::npos ? std::string() : name.substr(at + 1);

    if (language == "zh") return ChineseCodePage(territory);
    // Serbian, Bosnian and Uzbek in Latin or Cyrillic script.
    if (language == "sr" && modifier == "latin") return 1250;
    if (language == "uz" && modifier == "cyrillic") return 1251;
    for (const auto& entry : kLanguages) {
        if (language == entry.language) return entry.codePage;
    }
    return 0;
}

// The first of LC_ALL, LC_CTYPE and LANG that is set and not empty decides,
// as it does for the C library's character type category.
UINT GetACP() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return AnsiCodePageForLocale(value);
    }
    return 0;
}
