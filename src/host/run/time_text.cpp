/*
 * Converts between time text and whole microseconds, in integer arithmetic throughout.
 * ParseTimeText picks the form by suffix or colons and has ParseSeconds check and scale each
 * number; text that fits no form ends in NotATime, which throws with the user's whole text, not
 * just the bad field. FormatTimeUs goes the other way, to milliseconds.
 */
#include "host/run/time_text.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/run/usage_error.h"

namespace {
constexpr int64_t kMaxSeconds = 100LL * 3600;  // far beyond any video, far below overflow

[[noreturn]] void NotATime(const std::string& text) {
    throw UsageError("'" + text +
                     "' is not a time: give seconds (12.5), H:MM:SS.mmm (or ,mmm), "
                     "or a number with a unit (1500ms, 1.5s)");
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Digits with an optional fraction, in units of which `limit` is the most;
// millionths of the unit.
int64_t ParseSeconds(const std::string& field, bool allowFraction, const std::string& text,
                     int64_t limit = kMaxSeconds) {
    if (field.empty()) NotATime(text);
    int64_t whole = 0;
    size_t i = 0;
    for (; i < field.size() && std::isdigit(static_cast<unsigned char>(field[i])); ++i) {
        whole = whole * 10 + (field[i] - '0');
        // Checked at every digit, so a long run of digits is refused before `whole` can overflow.
        if (whole > limit) NotATime(text);
    }
    if (i == 0) NotATime(text);
    int64_t micros = 0;
    if (i < field.size()) {
        const bool separator = field[i] == '.' || field[i] == ',';
        if (!allowFraction || !separator || i + 1 == field.size()) NotATime(text);
        // The first fraction digit is worth 100000 millionths, so "12.5" gives 12500000. After six
        // digits the scale is 0: further ones must still be digits but add nothing.
        int64_t scale = 100000;
        for (++i; i < field.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(field[i]))) NotATime(text);
            micros += (field[i] - '0') * scale;
            scale /= 10;
        }
    }
    return whole * 1000000 + micros;
}
}  // namespace

int64_t ParseTimeText(const std::string& text) {
    // Tested before "s", which "1500ms" ends in too. Its 1500000000 millionths of a millisecond
    // become 1500000 microseconds, rounded to the nearest.
    if (EndsWith(text, "ms"))
        return (ParseSeconds(text.substr(0, text.size() - 2), true, text, kMaxSeconds * 1000) +
                500) /
               1000;
    if (EndsWith(text, "s")) return ParseSeconds(text.substr(0, text.size() - 1), true, text);
    std::vector<std::string> fields(1);
    for (char c : text) {
        if (c == ':')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    if (fields.size() > 3) NotATime(text);
    int64_t total = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        bool last = i + 1 == fields.size();
        int64_t value = ParseSeconds(fields[i], last, text);
        // Only the first field may reach 60: "90:00" is 5400 seconds, while "1:75" is refused.
        if (i > 0 && value >= 60 * 1000000LL) NotATime(text);
        total = total * 60 + value;
    }
    return total;
}

// Cuts off the part below a millisecond, so 3723500999 gives "1:02:03.500"; negative times show as
// zero.
std::string FormatTimeUs(int64_t us) {
    if (us < 0) us = 0;
    int64_t ms = us / 1000;
    char text[32];
    std::snprintf(text, sizeof(text), "%lld:%02lld:%02lld.%03lld",
                  static_cast<long long>(ms / 3600000), static_cast<long long>(ms / 60000 % 60),
                  static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
    return text;
}
