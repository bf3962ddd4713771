#pragma once
// The plug-in's options as a host knows them: for every row of
// options/plugin_options.def its default, the values the host accepts, the
// default the host derives from the frame's size, and its help.

#include <string>
#include <vector>

// The values of an option that show as the user meant. The plug-in reads
// every integer with atoi and never complains, so the host checks them.
struct OptionRange {
    enum class Kind { kAny, kBounded, kUpToFrameHeight, kColour, kSetByHost };
    Kind kind = Kind::kAny;
    int low = 0;
    int high = 0;  // kBounded only
};
constexpr OptionRange AnyValue() { return {}; }
constexpr OptionRange Range(int low, int high) { return {OptionRange::Kind::kBounded, low, high}; }
constexpr OptionRange UpToFrameHeight(int low) {
    return {OptionRange::Kind::kUpToFrameHeight, low, 0};
}
constexpr OptionRange ColourValue() { return {OptionRange::Kind::kColour, 0, 0}; }
constexpr OptionRange SetByHost() { return {OptionRange::Kind::kSetByHost, 0, 0}; }

// A default the host passes for a frame of a given size in place of the
// plug-in's own, unless the user gives the option.
struct SizedDefault {
    int (*value)(int width, int height) = nullptr;
    const char* note = nullptr;  // how it follows the size, for the listings
};
constexpr SizedDefault NotSized() { return {}; }
constexpr SizedDefault Sized(int (*value)(int, int), const char* note) { return {value, note}; }

struct PluginOptionRow {
    const char* name;
    // Sets how the plain look draws: in styled mode, given by the user, it
    // overrides the file's styles; left out, it is not passed at all.
    bool look;
    std::string defaultText;  // the plug-in's default as an argument ("" for none)
    OptionRange range;
    SizedDefault sized;
    const char* argument;
    const char* help;
};

// Every row, in the plug-in's order.
const std::vector<PluginOptionRow>& PluginOptionRows();
const PluginOptionRow* FindPluginOptionRow(const std::string& name);

// The sized defaults: the row the text ends at, the font height and the
// outline width for a frame of this size.
int DefaultTextBottom(int width, int height);
int DefaultFontHeight(int width, int height);
int DefaultOutlineWidth(int width, int height);
int DefaultWrapMargin(int width, int height);
// Cues are laid out each on its own at every size.
int CuesApart(int width, int height);

// "0 to 100", "4 to the frame's height"; empty when any value goes.
std::string RangeText(const OptionRange& range);
