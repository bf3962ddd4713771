#include "host/cli/plugin_option_rows.h"

#include <algorithm>
#include <cmath>

#include "hook/options.h"

namespace {
std::string ValueText(int value) { return std::to_string(value); }
std::string ValueText(const char* value) { return value ? value : ""; }

// The size the text scales with: the height of a landscape frame, less for
// a narrow one, so that portrait video does not get lines too wide to fit.
double TextScale(int width, int height) { return std::min(height, width * 3 / 4); }

// What subburn passes when the user does not, as --help and the README say it.
std::string HostDefaultText(const PluginOptionRow& row) {
    if (row.range.kind == OptionRange::Kind::kSetByHost) return "set by subburn";
    if (row.sized.value) return row.sized.note;
    return {};
}
}  // namespace

int DefaultTextBottom(int /*width*/, int height) {
    return static_cast<int>(std::lround(height * 0.92));
}

int DefaultFontHeight(int width, int height) {
    return std::max(12, static_cast<int>(std::lround(TextScale(width, height) / 22.0)));
}

int DefaultOutlineWidth(int width, int height) {
    return std::max(2, static_cast<int>(std::lround(TextScale(width, height) / 360.0)));
}

// Lines wrap inside the title-safe area: the plug-in always keeps 10
// pixels free at each side, the margin the rest of 5% of the width.
int DefaultWrapMargin(int width, int /*height*/) {
    return std::max(0, static_cast<int>(std::lround(width * 0.05)) - 10);
}

int CuesApart(int /*width*/, int /*height*/) { return 1; }

const std::vector<PluginOptionRow>& PluginOptionRows() {
    static const PluginOptionValues defaults;
    static const std::vector<PluginOptionRow> rows = {
#define PLUGIN_OPTION(name, kind, value, range, sized, argument, help) \
    {#name, ValueText(defaults.name), range, sized, argument, help},
#include "hook/plugin_options.def"
#undef PLUGIN_OPTION
    };
    return rows;
}

const PluginOptionRow* FindPluginOptionRow(const std::string& name) {
    for (const PluginOptionRow& row : PluginOptionRows())
        if (name == row.name) return &row;
    return nullptr;
}

std::string RangeText(const OptionRange& range) {
    switch (range.kind) {
        case OptionRange::Kind::kBounded:
            return std::to_string(range.low) + " to " + std::to_string(range.high);
        case OptionRange::Kind::kUpToFrameHeight:
            return std::to_string(range.low) + " to the frame's height";
        case OptionRange::Kind::kColour:
            return "a colour, optionally @OPACITY";
        case OptionRange::Kind::kAny:
        case OptionRange::Kind::kSetByHost:
            break;
    }
    return {};
}

void PrintPluginOptions(FILE* out) {
    constexpr int kLeftColumn = 22;
    constexpr size_t kLineWidth = 79;
    for (const PluginOptionRow& row : PluginOptionRows()) {
        const std::string left = std::string("-") + row.name + " " + row.argument;
        std::string text = row.help;
        const std::string range = RangeText(row.range);
        if (!range.empty()) text += "; " + range;
        const std::string host = HostDefaultText(row);
        std::string note;
        if (row.range.kind == OptionRange::Kind::kSetByHost)
            note = "(" + host + ")";
        else if (!host.empty())
            note = "(subburn: " + host + ")";
        else
            note = "(default " + (row.defaultText.empty() ? "none" : row.defaultText) + ")";
        // A note that does not fit goes on a line of its own, under the text.
        const bool fits = 2 + kLeftColumn + 1 + text.size() + 1 + note.size() <= kLineWidth;
        std::fprintf(out, "  %-*s %s%s%*s%s\n", kLeftColumn, left.c_str(), text.c_str(),
                     fits ? " " : "\n", fits ? 0 : kLeftColumn + 3, "", note.c_str());
    }
}

std::string PluginOptionsMarkdown() {
    // A table cell may not hold a bare '|', not even inside code.
    auto cell = [](std::string text) {
        for (size_t at = text.find('|'); at != std::string::npos; at = text.find('|', at + 2))
            text.insert(at, 1, '\\');
        return text;
    };
    std::string table =
        "| option | meaning | values | plug-in's default | subburn's default |\n"
        "| --- | --- | --- | --- | --- |\n";
    for (const PluginOptionRow& row : PluginOptionRows()) {
        const bool any = row.range.kind == OptionRange::Kind::kAny;
        table += "| `-" + cell(std::string(row.name) + " " + row.argument) + "` | " + row.help +
                 " | " + (any ? "any" : RangeText(row.range)) + " | " +
                 (row.defaultText.empty() ? "none" : row.defaultText) + " | " +
                 HostDefaultText(row) + " |\n";
    }
    return table;
}
