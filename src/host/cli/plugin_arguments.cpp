/*
 * Checks the user's plug-in options and turns them into the argument vector a plug-in instance is
 * configured with. Checks and defaults both come from the option rows, so a row decides an
 * option's range, whether the host sets it and what is passed when it is left out.
 * CheckPluginOptions can run twice, first without a frame height and again once the height is
 * known. BuildPluginArguments does no checking of its own. The font warning is separate and asks
 * fontconfig which face it would choose.
 */
#include "host/cli/plugin_arguments.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "host/cli/command_line.h"
#include "options/plugin_option_values.h"
#include "platform/colour_text.h"
#include "platform/font_match.h"
#include "track/media_subtitle_file.h"

namespace {
bool Given(const PluginOptionList& options, const char* name) {
    for (const auto& option : options)
        if (option.first == name) return true;
    return false;
}

// Family names compare as fontconfig compares them: spaces and the case of
// ASCII letters do not count.
std::string FamilyKey(const std::string& name) {
    // Bytes outside A to Z pass unchanged, so UTF-8 names stay intact whatever the locale. "DejaVu
    // Sans" becomes "dejavusans".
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
    // strtol would skip leading blanks and return 0 for empty text, so the first character after
    // the optional sign must be a digit. " 12" and "+-3" stop here.
    if (*digits < '0' || *digits > '9') return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    const long parsed = std::strtol(begin, &end, 10);
    // A character left over, as in "12px", fails. The int limits matter where long is wider than
    // int.
    if (*end || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) return false;
    value = static_cast<int>(parsed);
    return true;
}

void CheckColour(const PluginOptionRow& row, const std::string& text) {
    COLORREF colour = 0;
    int opacity = 0;
    // Empty text is accepted and means no colour was given.
    if (text.empty() || ParseColourWithOpacity(text, &colour, &opacity)) return;
    throw UsageError("-" + std::string(row.name) +
                     " wants a colour such as black, #202020 or black@0.6 (" + row.help +
                     "), not '" + text + "'");
}

void CheckValue(const PluginOptionRow& row, const std::string& text, int frameHeight) {
    const OptionRange& range = row.range;
    if (range.kind == OptionRange::Kind::kColour) {
        CheckColour(row, text);
        return;
    }
    // Kinds without numeric limits pass unchecked.
    if (range.kind != OptionRange::Kind::kBounded &&
        range.kind != OptionRange::Kind::kUpToFrameHeight)
        return;
    const bool byFrame = range.kind == OptionRange::Kind::kUpToFrameHeight;
    const bool frameKnown = frameHeight > 0;
    int value = 0;
    const bool number = ParseWholeNumber(text, value);
    if (number && byFrame && !frameKnown) return;  // checked again once the frame is known
    // With the frame unknown this is 0 or less, but then only text that is not a number gets this
    // far, and that fails the next test whatever the limit is.
    const int high = byFrame ? frameHeight : range.high;
    if (number && value >= range.low && value <= high) return;
    const std::string highText =
        byFrame && !frameKnown ? "the frame's height" : std::to_string(high);
    const std::string frame =
        byFrame && frameKnown ? "; the frame is " + std::to_string(frameHeight) + " rows high" : "";
    throw UsageError("-" + std::string(row.name) + " wants a whole number from " +
                     std::to_string(range.low) + " to " + highText + " (" + row.help + frame +
                     "), not '" + text + "'");
}
}  // namespace

// Throws at the first option that fails, in the order given. The row is tested for null before its
// range is read.
void CheckPluginOptions(const PluginOptionList& options, int frameHeight) {
    for (const auto& option : options) {
        const PluginOptionRow* row = FindPluginOptionRow(option.first);
        if (!row)
            throw UsageError("unknown plug-in option '-" + option.first +
                             "' (subburn burn --help lists them)");
        if (row->range.kind == OptionRange::Kind::kSetByHost)
            throw UsageError("-" + option.first +
                             " is set by subburn from the video and the subtitle file; "
                             "leave it out");
        CheckValue(*row, option.second, frameHeight);
    }
}

std::string MissingFaceWarning(const PluginOptionList& options) {
    std::string face;
    int weight = PluginOptionValues().fw;
    bool italic = false;
    // A later option overwrites an earlier one of the same name, so the last one counts. The
    // weight starts from the plug-in's own default.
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
    // No pattern means no match and so no warning: the function returns empty text when fontconfig
    // gives no answer.
    FcPatternPtr found(pattern ? FcFontMatch(MatchConfig(), pattern.get(), &result) : nullptr);
    FcChar8* family = nullptr;
    if (!found || FcPatternGetString(found.get(), FC_FAMILY, 0, &family) != FcResultMatch)
        return {};
    // Copied now because the loop below reuses `family`. The loop ends at the first index for
    // which the face has no further name.
    const std::string used = reinterpret_cast<const char*>(family);
    // A face may carry several family names (localised ones, for instance).
    for (int i = 0; FcPatternGetString(found.get(), FC_FAMILY, i, &family) == FcResultMatch; ++i) {
        if (SameFamily(reinterpret_cast<const char*>(family), face)) return {};
    }
    return "font '" + face + "' is not installed; '" + used + "' is used instead";
}

// A name without a row gives false.
bool IsLookOption(const std::string& name) {
    const PluginOptionRow* row = FindPluginOptionRow(name);
    return row && row->look;
}

std::vector<std::string> BuildPluginArguments(const PluginOptionList& options,
                                              const std::string& subtitles, int width, int height,
                                              bool spellOutDefaults, bool styled,
                                              const std::string& track) {
    // The order of this head matters: the demo command reads the subtitle path back as element 2.
    std::vector<std::string> args = {"subburn",
                                     "-file",
                                     subtitles,
                                     "-width",
                                     std::to_string(width),
                                     "-height",
                                     std::to_string(height)};
    if (IsMediaSubtitleFile(subtitles.c_str())) {
        args.push_back("-track");
        args.push_back(track);
    }
    // Each option the user left out and the host does not set: its default
    // for this frame size, or, when asked, the plug-in's own.
    for (const PluginOptionRow& row : PluginOptionRows()) {
        // What the user gave is added at the end instead, and options set by the host are in the
        // head or left out.
        if (Given(options, row.name) || row.range.kind == OptionRange::Kind::kSetByHost) continue;
        if (styled && row.look) continue;
        // A default that depends on the frame size is passed even without spellOutDefaults; a
        // fixed one only with it. The styled test above comes first, so in styled mode
        // size-dependent look defaults are left out too.
        if (!row.sized.value && !spellOutDefaults) continue;
        args.push_back(std::string("-") + row.name);
        args.push_back(row.sized.value ? std::to_string(row.sized.value(width, height))
                                       : row.defaultText);
    }
    // The user's options keep their order, and repeated ones are all passed on.
    for (const auto& option : options) {
        args.push_back("-" + option.first);
        args.push_back(option.second);
    }
    return args;
}

std::string JoinArguments(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& arg : arguments) {
        if (!line.empty()) line += ' ';
        // An empty argument is not plain: it prints as '' so that it stays visible in the line.
        bool plain = !arg.empty() && arg.find_first_of(" \t\n'\"\\$`") == std::string::npos;
        if (plain) {
            line += arg;
            continue;
        }
        line += '\'';
        // A single quote cannot stand inside single quotes in a shell, so the quoting is closed,
        // an escaped quote added and the quoting opened again: it's becomes 'it'\''s'.
        for (char c : arg) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += '\'';
    }
    return line;
}
