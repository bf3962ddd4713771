/*
 * Checks the plug-in options a user gave, builds the argument list the plug-in is started with,
 * and prints options and argument lists for people to read. The option table drives the name
 * check, the help and the spelled-out defaults, while a short list of host-set names keeps users
 * from overriding the file and the frame size. BuildPluginArguments does not check names itself,
 * so CheckPluginOptions has to run on the same options first.
 */
#include "host/plugin_arguments.h"

#include <cmath>
#include <cstring>

#include "hook/options.h"
#include "host/command_line.h"

namespace {
// Options the host derives from the video and the command's arguments.
const char* const kHostSetOptions[] = {"file", "width", "height"};

bool IsHostSet(const std::string& name) {
    for (const char* set : kHostSetOptions)
        if (name == set) return true;
    return false;
}

const OptionDef* FindPluginOption(const std::string& name) {
    // The table ends with a row whose name is null, which is what stops every walk over it here.
    for (const OptionDef* row = PluginOptionTable(); row->name; ++row)
        if (name == row->name) return row;
    return nullptr;
}

bool Given(const PluginOptionList& options, const char* name) {
    for (const auto& option : options)
        if (option.first == name) return true;
    return false;
}
}  // namespace

void CheckPluginOptions(const PluginOptionList& options) {
    for (const auto& option : options) {
        // Host-set names are tested first, so that -width gets the message that explains it even
        // if the table lists it as well.
        if (IsHostSet(option.first))
            throw UsageError("-" + option.first +
                             " is set by subburn from the video and the subtitle file; "
                             "leave it out");
        if (!FindPluginOption(option.first))
            throw UsageError("unknown plug-in option '-" + option.first +
                             "' (subburn burn --help lists them)");
    }
}

// Height 1080 gives 993.6, rounded to 994.
int DefaultTextBottom(int height) { return static_cast<int>(std::lround(height * 0.92)); }

namespace {
// The size the text scales with: the height of a landscape frame, less for
// a narrow one, so that portrait video does not get lines too wide to fit.
double TextScale(int width, int height) { return std::min(height, width * 3 / 4); }
}  // namespace

// For 1920x1080 the scale is min(1080, 1440) = 1080, and 1080 / 22 rounds to 49. For 1080x1920 it
// is min(1920, 810) = 810, which gives 37. The floor of 12 takes over for small frames: 320x240
// would give 11.
int DefaultFontHeight(int width, int height) {
    return std::max(12, static_cast<int>(std::lround(TextScale(width, height) / 22.0)));
}

// A scale of 1080 gives 3; a scale of 480 gives 1.33, which rounds to 1 and is raised to 2.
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
        // An option the user gave replaces the computed value instead of joining it, since the
        // user's own pair is appended further down.
        if (Given(options, name)) continue;
        args.push_back(std::string("-") + name);
        args.push_back(std::to_string(value));
    }
    auto isSized = [&](const char* name) {
        for (const auto& entry : sized)
            if (!std::strcmp(entry.first, name)) return true;
        return false;
    };
    // With spellOutDefaults false the condition fails at once and no table default is added.
    // Otherwise a row is skipped when its option is already in the list or comes from the user
    // below, so that no default repeats or competes with a chosen value.
    for (const OptionDef* row = PluginOptionTable(); spellOutDefaults && row->name; ++row) {
        if (IsHostSet(row->name) || Given(options, row->name) || isSized(row->name)) continue;
        args.push_back(std::string("-") + row->name);
        args.push_back(OptionValueText(*row));
    }
    // The user's options come last, in the order given; one given twice is passed on twice.
    for (const auto& option : options) {
        args.push_back("-" + option.first);
        args.push_back(option.second);
    }
    return args;
}

void PrintPluginOptions(FILE* out) {
    for (const OptionDef* row = PluginOptionTable(); row->name; ++row) {
        std::string left = std::string("-") + row->name;
        // argName is null for a row that names no argument, and then only the option itself is
        // shown.
        if (row->argName) left += std::string(" ") + row->argName;
        std::string value = OptionValueText(*row);
        std::string note;
        // The three sized options show the host's rule instead of the table's default, because
        // BuildPluginArguments never passes that default for them.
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
        // An empty argument counts as not plain, so it shows up as '' instead of vanishing from
        // the line.
        bool plain = !arg.empty() && arg.find_first_of(" \t\n'\"\\$`") == std::string::npos;
        if (plain) {
            line += arg;
            continue;
        }
        line += '\'';
        // A single quote cannot stand inside single quotes, so it closes them, adds an escaped
        // quote and opens them again: it's becomes 'it'\''s'.
        for (char c : arg) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += '\'';
    }
    return line;
}
