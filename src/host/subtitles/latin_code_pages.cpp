#include "host/subtitles/latin_code_pages.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/iconv_decoder.h"

namespace {

// The code pages compared, as iconv names them (and as the detector does).
// The detector also names DOS's and the Macintosh's Central European code
// pages, which short files written in the others often look like.
const char* const kLatinCodePages[] = {
    "WINDOWS-1252", "ISO-8859-1", "ISO-8859-15", "WINDOWS-1250", "ISO-8859-2",
    "WINDOWS-1254", "ISO-8859-9", "ISO-8859-16", "IBM852",       "MAC-CENTRALEUROPE"};

// The letters beyond ASCII of languages written in those code pages, in
// lower case.
const char16_t* const kLanguageLetters[] = {
    u"àâæçéèêëîïôœùûüÿ",   // French
    u"äöüß",               // German
    u"áéíñóúü",            // Spanish
    u"áâãàçéêíóôõú",       // Portuguese
    u"àèéìíòóùú",          // Italian
    u"éëïóöüèáíú",         // Dutch, Catalan
    u"åæøäöéðþáíóúý",      // Nordic languages
    u"ąćęłńóśźż",          // Polish
    u"áčďéěíňóřšťúůýž",    // Czech
    u"áäčďéíĺľňóôŕšťúýž",  // Slovak
    u"áéíóöőúüű",          // Hungarian
    u"ăâîșțşţ",            // Romanian (comma and cedilla forms)
    u"čćđšž",              // Croatian, Slovenian, Bosnian
    u"çğıöşüâîû",          // Turkish
    u"çë",                 // Albanian
    u"äöõüšž",             // Estonian
};

// Points for a letter of the language, and against what text in the
// right code page seldom has.
constexpr int kLetter = 1;
constexpr int kForeignLetter = -3;
constexpr int kOddSymbol = -3;
constexpr int kControl = -20;
// How much better another code page must read the text to be taken.
constexpr int kMargin = 3;

bool IsLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
           (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}

// Lower case of the Latin letters scored: Latin-1 and Latin Extended-A
// and the Romanian commas.
char16_t Lower(char16_t c) {
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<char16_t>(c + 0x20);
    if (c == 0x130) return u'i';
    if (c == 0x178) return 0xFF;
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if ((c >= 0x100 && c <= 0x17F && c != 0x131 && c != 0x138) || (c >= 0x218 && c <= 0x21B))
        return (c % 2 == 1) == oddUpper ? static_cast<char16_t>(c + 1) : c;
    return c;
}

// Punctuation that text holds, even next to letters: quotes, dashes, the
// inverted marks, the ellipsis, the no-break space, the degree sign...
bool IsTextPunctuation(char16_t c) {
    static const std::u16string kCommon = u"\u00a0¡§©«®°·»¿£€ªº–—‘’‚“”„…•";
    return kCommon.find(c) != std::u16string::npos;
}

// Signs that a wrong code page makes of letters: spacing accents,
// fractions, superscripts, the currency sign, the broken bar, and the box
// drawing and block signs of the DOS code page...
bool IsOddSymbol(char16_t c) {
    return (c >= 0xA0 && c <= 0xBF && !IsTextPunctuation(c)) || (c >= 0x2C0 && c <= 0x2FF) ||
           (c >= 0x2500 && c <= 0x259F);
}

int LanguageScore(const std::u16string& text, const std::u16string& letters) {
    int score = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x80) continue;
        if (c <= 0x9F) {
            score += kControl;
        } else if (IsLetter(c)) {
            score += letters.find(Lower(c)) != std::u16string::npos ? kLetter : kForeignLetter;
        } else if (IsOddSymbol(c)) {
            score += kOddSymbol;
        } else {
            const bool afterLetter = i > 0 && IsLetter(text[i - 1]);
            const bool beforeLetter = i + 1 < text.size() && IsLetter(text[i + 1]);
            // Any other sign between two letters breaks a word. Signs where
            // text puts them count as its letters do: the guillemets, and
            // the ¿ and ¡ that open Spanish questions and exclamations.
            if (afterLetter && beforeLetter && c != u'’' && c != u'·') score += kOddSymbol;
            if ((c == u'«' || c == u'»') && !(afterLetter && beforeLetter)) score += kLetter;
            if ((c == u'¿' || c == u'¡') && !afterLetter) score += kLetter;
        }
        // A capital right after a small letter, at a letter beyond ASCII,
        // is a misread letter or sign: "żQué" from "¿Qué", "trŘs" from
        // "très".
        const auto isSmall = [](char16_t letter) {
            return IsLetter(letter) && Lower(letter) == letter;
        };
        const auto isCapital = [](char16_t letter) {
            return IsLetter(letter) && Lower(letter) != letter;
        };
        if ((isSmall(c) && i + 1 < text.size() && isCapital(text[i + 1])) ||
            (isCapital(c) && i > 0 && isSmall(text[i - 1])))
            score += kOddSymbol;
    }
    return score;
}

// How well the text read in `codePage` fits its likeliest language; false
// when the code page leaves bytes undefined.
bool Score(const std::string& bytes, const char* codePage, int* score) {
    std::u16string text;
    if (!DecodeWithIconv(codePage, bytes.data(), bytes.size(), true, text)) return false;
    int best = INT32_MIN;
    for (const char16_t* letters : kLanguageLetters)
        best = std::max(best, LanguageScore(text, letters));
    *score = best;
    return true;
}

// DOS's and the Macintosh's Central European code pages turn almost any
// byte into a letter, so they read garbage as well as text: the detector
// may name them, but no other code page is exchanged for them.
bool IsRareCodePage(const char* name) {
    return std::string(name) == "IBM852" || std::string(name) == "MAC-CENTRALEUROPE";
}

bool IsLatinCodePage(const std::string& name) {
    return std::any_of(std::begin(kLatinCodePages), std::end(kLatinCodePages),
                       [&name](const char* page) { return name == page; });
}

}  // namespace

std::string PlausibleLatinCodePage(const std::string& bytes, const std::string& detected) {
    if (!IsLatinCodePage(detected)) return detected;
    int detectedScore = INT32_MIN;
    if (!Score(bytes, detected.c_str(), &detectedScore)) detectedScore = INT32_MIN / 2;
    std::string best = detected;
    int bestScore = detectedScore;
    for (const char* page : kLatinCodePages) {
        int score = 0;
        if (IsRareCodePage(page)) continue;
        if (Score(bytes, page, &score) && score > bestScore) {
            best = page;
            bestScore = score;
        }
    }
    return bestScore >= detectedScore + kMargin ? best : detected;
}
