/*
 * Turns a cue's settings into one digit from 1 to 9. The settings are split at whitespace, words
 * without a colon are skipped, and a repeated `line` or `align` replaces the earlier one before
 * the two helpers map them to a row and a column.
 */
#include "track/webvtt_settings.h"

#include <cstdlib>
#include <sstream>

namespace {

// 0 bottom, 1 middle, 2 top.
int RowOf(const std::string& line) {
    if (line.empty() || line == "auto") return 0;
    const std::string value = line.substr(0, line.find(','));
    if (value.empty()) return 0;
    const double number = std::strtod(value.c_str(), nullptr);
    if (value.back() == '%') return number < 100.0 / 3 ? 2 : number < 200.0 / 3 ? 1 : 0;
    return value[0] == '-' ? 0 : 2;
}

// 0 left, 1 centre, 2 right.
int ColumnOf(const std::string& align) {
    if (align == "start" || align == "left") return 0;
    if (align == "end" || align == "right") return 2;
    return 1;
}

}  // namespace

int WebVttAlignment(const std::string& settings) {
    std::istringstream words(settings);
    std::string word, line, align;
    while (words >> word) {
        const size_t colon = word.find(':');
        if (colon == std::string::npos) continue;
        const std::string name = word.substr(0, colon);
        if (name == "line") line = word.substr(colon + 1);
        if (name == "align") align = word.substr(colon + 1);
    }
    // For align:end line:0% this is 1 + 2 + 3 * 2 = 9.
    return 1 + ColumnOf(align) + 3 * RowOf(line);
}
