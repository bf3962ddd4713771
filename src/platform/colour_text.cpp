/*
 * Parses colours as people write them, by name or in hexadecimal, and as subtitle styles write
 * them, into a COLORREF with red in the lowest byte. ParseColourWithOpacity splits off the part
 * after '@' and leaves the rest to ParseColourText.
 */
#include "platform/colour_text.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct NamedColour {
    const char* name;
    uint32_t rgb;
};

constexpr NamedColour kNamedColours[] = {
    {"black", 0x000000},   {"silver", 0xC0C0C0},  {"gray", 0x808080},  {"grey", 0x808080},
    {"white", 0xFFFFFF},   {"maroon", 0x800000},  {"red", 0xFF0000},   {"purple", 0x800080},
    {"fuchsia", 0xFF00FF}, {"magenta", 0xFF00FF}, {"green", 0x008000}, {"lime", 0x00FF00},
    {"olive", 0x808000},   {"yellow", 0xFFFF00},  {"navy", 0x000080},  {"blue", 0x0000FF},
    {"teal", 0x008080},    {"aqua", 0x00FFFF},    {"cyan", 0x00FFFF},  {"orange", 0xFFA500},
};

// Swaps red and blue: orange, 0xFFA500, becomes 0x00A5FF.
COLORREF FromRgb(uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

// Empty text passes as 0 and more than eight digits would overflow, so callers check the length
// first.
bool ParseHex(std::string_view digits, uint32_t* value) {
    *value = 0;
    for (const char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        const int digit = std::isdigit(static_cast<unsigned char>(c))
                              ? c - '0'
                              : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        *value = *value * 16 + static_cast<uint32_t>(digit);
    }
    return true;
}

// 0.0 to 1.0, or a percentage from 0% to 100%, as 0 to 255.
bool ParseOpacity(std::string_view text, int* opacity) {
    const bool percent = !text.empty() && text.back() == '%';
    if (percent) text.remove_suffix(1);
    // Lets through digits and at most one point, which keeps out the signs, exponents and "inf"
    // that strtod would accept.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos ||
        text.find('.') != text.rfind('.') || text == ".") {
        return false;
    }
    // "50%" gives 0.5, and 127.5 then rounds to 128.
    const double value = std::strtod(std::string(text).c_str(), nullptr) / (percent ? 100.0 : 1.0);
    if (value < 0.0 || value > 1.0) return false;
    *opacity = static_cast<int>(std::lround(value * 255.0));
    return true;
}

}  // namespace

bool ParseBgrColourText(std::string_view text, COLORREF* colour) {
    // Strips any run of these characters, so "&H00A5FF&", "H00A5FF" and "00A5FF" read alike. The
    // digits are already in COLORREF order and need no swap.
    while (!text.empty() && (text.front() == '&' || text.front() == 'H' || text.front() == 'h')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == '&') text.remove_suffix(1);
    uint32_t bgr = 0;
    // Eight digits fill 32 bits exactly; the top two are read but dropped from the colour.
    if (text.empty() || text.size() > 8 || !ParseHex(text, &bgr)) return false;
    *colour = bgr & 0xFFFFFF;
    return true;
}

bool ParseColourWithOpacity(std::string_view text, COLORREF* colour, int* opacity) {
    const size_t at = text.find('@');
    *opacity = 255;
    // "red@50%" gives 0x0000FF with opacity 128. Text without '@' keeps 255, and a bad opacity
    // rejects the whole text.
    if (at != std::string_view::npos && !ParseOpacity(text.substr(at + 1), opacity)) return false;
    return ParseColourText(text.substr(0, at), colour);
}

bool ParseColourText(std::string_view text, COLORREF* colour) {
    std::string lower;
    for (const char c : text)
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    for (const NamedColour& named : kNamedColours) {
        if (lower == named.name) {
            *colour = FromRgb(named.rgb);
            return true;
        }
    }
    // A view into `lower`, which must outlive it.
    std::string_view digits = lower;
    if (digits.substr(0, 1) == "#") {
        digits.remove_prefix(1);
    } else if (digits.substr(0, 2) == "0x") {
        digits.remove_prefix(2);
    }
    uint32_t value = 0;
    // "#f80" has the digits 15, 8 and 0; times 17 they are 255, 136 and 0, the same as "#ff8800".
    if (digits.size() == 3 && ParseHex(digits, &value)) {
        // #RGB doubles each digit.
        const uint32_t r = (value >> 8) & 0xF, g = (value >> 4) & 0xF, b = value & 0xF;
        *colour = FromRgb((r * 17) << 16 | (g * 17) << 8 | (b * 17));
        return true;
    }
    if (digits.size() == 6 && ParseHex(digits, &value)) {
        *colour = FromRgb(value);
        return true;
    }
    // `colour` is left as it was when nothing matches.
    return false;
}
