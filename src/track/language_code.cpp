/*
 * Looks a code up in a table of languages and answers with its row's terminological code, so
 * comparing two languages means comparing two answers.
 */
#include "track/language_code.h"

namespace {

struct LanguageCodes {
    const char* terminological;
    const char* bibliographic;
    const char* twoLetter;
};

constexpr LanguageCodes kLanguages[] = {
#define LANGUAGE(t, b, two) {t, b, two},
#include "track/language_codes.def"
#undef LANGUAGE
};

std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

std::string CanonicalLanguage(const std::string& code) {
    const std::string lower = LowerAscii(code);
    // Other lengths, the empty string included, cannot match a row and come back merely
    // lower-cased.
    if (lower.size() != 2 && lower.size() != 3) return lower;
    for (const LanguageCodes& language : kLanguages) {
        if (lower == language.terminological || lower == language.bibliographic ||
            lower == language.twoLetter)
            return language.terminological;
    }
    return lower;
}

// Codes outside the table match only when they are spelled alike, letter case aside.
bool SameLanguage(const std::string& a, const std::string& b) {
    return CanonicalLanguage(a) == CanonicalLanguage(b);
}
