#include "options/plugin_option_rows.h"

#include <algorithm>
#include <cmath>

#include "options/plugin_option_values.h"

namespace {
std::string ValueText(int value) { return std::to_string(value); }
std::string ValueText(const char* value) { return value ? value : ""; }

// The size the text scales with: the height of a landscape frame, less for
// a narrow one, so that portrait video does not get lines too wide to fit.
double TextScale(int width, int height) { return std::min(height, width * 3 / 4); }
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
#define SUBBURN_OPTION_LOOK_YES true
#define SUBBURN_OPTION_LOOK_NO false
#define PLUGIN_OPTION(name, kind, look, value, range, sized, argument, help) \
    {#name, SUBBURN_OPTION_LOOK_##look, ValueText(defaults.name), range, sized, argument, help},
#include "options/plugin_options.def"
#undef PLUGIN_OPTION
#undef SUBBURN_OPTION_LOOK_YES
#undef SUBBURN_OPTION_LOOK_NO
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
