#include "host/cli/plugin_arguments.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "hook/options.h"
#include "host/cli/command_line.h"
#include "platform/font_match.h"

namespace {
// Options the host derives from the video and the command's arguments.
const char* const kHostSetOptions[] = {"file", "width", "height"};

bool IsHostSet(const std::string& name) {
    for (const char* set : kHostSetOptions)
        if (name == set) return true;
    return false;
}

const OptionDef* FindPluginOption(const std::string& name) {
    for (const OptionDef* row = PluginOptionTable(); row->name; ++row)
        if (name == row->name) return row;
    return nullptr;
}

bool Given(const PluginOptionList& options, const char* name) {
    for (const auto& option : options)
        if (option.first == name) return true;
    return false;
}

// The plug-in reads every integer with atoi and never complains: these are
// the values that show as the user meant. kFrameHeight stands for the
// height of the frames, known once the input is open.
constexpr int kFrameHeight = -1;
struct ValueRange {
    const char* name;
    const char* meaning;
    int low;
    int high;
};
const ValueRange kValueRanges[] = {
    {"alpha", "transparency in percent", 0, 100},
    {"fr", "text colour, red", 0, 255},
    {"fg", "text colour, green", 0, 255},
    {"fb", "text colour, blue", 0, 255},
    {"lr", "outline colour, red", 0, 255},
    {"lg", "outline colour, green", 0, 255},
    {"lb", "outline colour, blue", 0, 255},
    {"lwidth", "outline width in pixels", 0, 50},
    {"fw", "font weight: 400 regular, 700 bold", 0, 1000},
    {"italic", "0 upright, 1 italic", 0, 1},
    {"fh", "font height", 4, kFrameHeight},
    {"fe", "extra space between lines in pixels", 0, kFrameHeight},
    {"fy", "frame row from the top at which the text ends", 1, kFrameHeight},
};

const ValueRange* RangeOf(const std::string& name) {
    for (const ValueRange& range : kValueRanges)
        if (name == range.name) return &range;
    return nullptr;
}

// Family names compare as fontconfig compares them: spaces and the case of
// ASCII letters do not count.
std::string FamilyKey(const std::string& name) {
    std::string key;
    for (char c : name)
        if (c != ' ') key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return key;
}

bool SameFamily(const std::string& a, const std::string& b) { return FamilyKey(a) == FamilyKey(b); }

// A whole number written as digits with an optional sign, that fits an int.
bool ParseWholeNumber(const std::string& text, int& value) {
    const char* begin = text.c_str();
    const char* digits = begin + (*begin == '+' || *begin == '-');
    if (*digits < '0' || *digits > '9') return false;
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(begin, &end, 10);
    if (*end || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) return false;
    value = static_cast<int>(parsed);
    return true;
}

void CheckValue(const std::string& name, const std::string& text, int frameHeight) {
    const ValueRange* range = RangeOf(name);
    if (!range) return;
    const bool byFrame = range->high == kFrameHeight;
    const bool frameKnown = frameHeight > 0;
    int value = 0;
    const bool number = ParseWholeNumber(text, value);
    if (number && byFrame && !frameKnown) return;  // checked again once the frame is known
    const int high = byFrame ? frameHeight : range->high;
    if (number && value >= range->low && value <= high) return;
    const std::string highText =
        byFrame && !frameKnown ? "the frame's height" : std::to_string(high);
    const std::string frame =
        byFrame && frameKnown ? "; the frame is " + std::to_string(frameHeight) + " rows high" : "";
    throw UsageError("-" + name + " wants a whole number from " + std::to_string(range->low) +
                     " to " + highText + " (" + range->meaning + frame + "), not '" + text + "'");
}
}  // namespace

void CheckPluginOptions(const PluginOptionList& options, int frameHeight) {
    for (const auto& option : options) {
        if (IsHostSet(option.first))
            throw UsageError("-" + option.first +
                             " is set by subburn from the video and the subtitle file; "
                             "leave it out");
        if (!FindPluginOption(option.first))
            throw UsageError("unknown plug-in option '-" + option.first +
                             "' (subburn burn --help lists them)");
        CheckValue(option.first, option.second, frameHeight);
    }
}

std::string MissingFaceWarning(const PluginOptionList& options) {
    std::string face;
    int weight = gPluginOptions.fw;
    bool italic = false;
    for (const auto& [name, value] : options) {
        if (name == "fn") face = value;
        if (name == "fw") weight = std::atoi(value.c_str());
        if (name == "italic") italic = std::atoi(value.c_str()) != 0;
    }
    if (face.empty()) return {};
    // The plug-in keeps the first 31 bytes of the name, as a LOGFONTA does.
    face.resize(std::min<size_t>(face.size(), 31));
    FcPatternPtr pattern = PreparedPattern({face, weight, italic});
    FcResult result = FcResultNoMatch;
    FcPatternPtr found(pattern ? FcFontMatch(MatchConfig(), pattern.get(), &result) : nullptr);
    FcChar8* family = nullptr;
    if (!found || FcPatternGetString(found.get(), FC_FAMILY, 0, &family) != FcResultMatch)
        return {};
    const std::string used = reinterpret_cast<const char*>(family);
    // A face may carry several family names (localised ones, for instance).
    for (int i = 0; FcPatternGetString(found.get(), FC_FAMILY, i, &family) == FcResultMatch; ++i) {
        if (SameFamily(reinterpret_cast<const char*>(family), face)) return {};
    }
    return "font '" + face + "' is not installed; '" + used + "' is used instead";
}

int DefaultTextBottom(int height) { return static_cast<int>(std::lround(height * 0.92)); }

namespace {
// The size the text scales with: the height of a landscape frame, less for
// a narrow one, so that portrait video does not get lines too wide to fit.
double TextScale(int width, int height) { return std::min(height, width * 3 / 4); }
}  // namespace

int DefaultFontHeight(int width, int height) {
    return std::max(12, static_cast<int>(std::lround(TextScale(width, height) / 22.0)));
}

int DefaultOutlineWidth(int width, int height) {
    return std::max(2, static_cast<int>(std::lround(TextScale(width, height) / 360.0)));
}

std::vector<std::string> BuildPluginArguments(const PluginOptionList& options,
                                              const std::string& subtitles, int width, int height,
                                              bool spellOutDefaults) {
    std::vector<std::string> args = {"subburn",
                                     "-file",
                                     subtitles,
                                     "-width",
                                     std::to_string(width),
                                     "-height",
                                     std::to_string(height)};
    const std::pair<const char*, int> sized[] = {{"fy", DefaultTextBottom(height)},
                                                 {"fh", DefaultFontHeight(width, height)},
                                                 {"lwidth", DefaultOutlineWidth(width, height)}};
    for (const auto& [name, value] : sized) {
        if (Given(options, name)) continue;
        args.push_back(std::string("-") + name);
        args.push_back(std::to_string(value));
    }
    auto isSized = [&](const char* name) {
        for (const auto& entry : sized)
            if (!std::strcmp(entry.first, name)) return true;
        return false;
    };
    for (const OptionDef* row = PluginOptionTable(); spellOutDefaults && row->name; ++row) {
        if (IsHostSet(row->name) || Given(options, row->name) || isSized(row->name)) continue;
        args.push_back(std::string("-") + row->name);
        args.push_back(OptionValueText(*row));
    }
    for (const auto& option : options) {
        args.push_back("-" + option.first);
        args.push_back(option.second);
    }
    return args;
}

void PrintPluginOptions(FILE* out) {
    for (const OptionDef* row = PluginOptionTable(); row->name; ++row) {
        std::string left = std::string("-") + row->name;
        if (row->argName) left += std::string(" ") + row->argName;
        std::string value = OptionValueText(*row);
        std::string note;
        if (IsHostSet(row->name))
            note = " (set by subburn)";
        else if (!std::strcmp(row->name, "fy"))
            note = " (subburn: 92% of the frame height)";
        else if (!std::strcmp(row->name, "fh"))
            note = " (subburn: frame height / 22)";
        else if (!std::strcmp(row->name, "lwidth"))
            note = " (subburn: frame height / 360, at least 2)";
        else
            note = " (default " + (value.empty() ? std::string("none") : value) + ")";
        std::fprintf(out, "  %-22s %s%s\n", left.c_str(), row->help ? row->help : "", note.c_str());
    }
}

std::string JoinArguments(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& arg : arguments) {
        if (!line.empty()) line += ' ';
        bool plain = !arg.empty() && arg.find_first_of(" \t\n'\"\\$`") == std::string::npos;
        if (plain) {
            line += arg;
            continue;
        }
        line += '\'';
        for (char c : arg) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += '\'';
    }
    return line;
}
