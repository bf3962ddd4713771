#include "host/cli/plugin_option_help.h"

#include <string>

#include "options/plugin_option_rows.h"

namespace {
// What subburn passes when the user does not, as --help and the README say it.
std::string HostDefaultText(const PluginOptionRow& row) {
    if (row.range.kind == OptionRange::Kind::kSetByHost) return "set by subburn";
    if (row.sized.value) return row.sized.note;
    return {};
}
}  // namespace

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
