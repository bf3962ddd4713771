#pragma once
// Language codes as tracks are tagged with them: ISO 639-1 ("fr"),
// 639-2/B ("fre", as Matroska and MPEG-TS files often have it) or 639-2/T
// ("fra"), each naming the same language.

#include <string>

// `code` in lower case, as its 639-2/T code when it is one of a language's
// codes: "fr", "FRE" and "fra" all give "fra". Any other code is kept.
std::string CanonicalLanguage(const std::string& code);

// Whether two codes name the same language.
bool SameLanguage(const std::string& a, const std::string& b);
