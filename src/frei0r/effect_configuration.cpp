#include "frei0r/effect_configuration.h"

#include <algorithm>
#include <cmath>

#include "frei0r/option_line.h"
#include "host/cli/command_line.h"
#include "host/cli/styles_choice.h"

namespace {

// The last value of option `name`, or `otherwise` when it is not given.
std::string OptionValue(const PluginOptionList& options, const std::string& name,
                        const std::string& otherwise) {
    std::string value = otherwise;
    for (const auto& option : options)
        if (option.first == name) value = option.second;
    return value;
}

double MicrosecondsPerUnit(const std::string& unit) {
    if (unit.empty() || unit == "s") return 1e6;
    if (unit == "ms") return 1e3;
    throw HostError("time_unit must be s or ms, not '" + unit + "'");
}

// Takes option `name` out of `options`: its last value, or "" when not
// given; `named`, a parameter's value, replaces it unless empty.
std::string TakeOption(PluginOptionList* options, const std::string& name,
                       const std::string& named = "") {
    std::string value;
    for (auto it = options->begin(); it != options->end();) {
        if (it->first == name) {
            value = it->second;
            it = options->erase(it);
        } else {
            ++it;
        }
    }
    return named.empty() ? value : named;
}

// -fh from the font_height parameter, a fraction of the frame's height.
void AddFontHeight(double fraction, int height, PluginOptionList* options) {
    if (fraction == 0) return;
    if (!(fraction > 0 && fraction <= 1))
        throw HostError("font_height is a fraction of the frame's height from 0 to 1, not " +
                        std::to_string(fraction));
    TakeOption(options, "fh");
    options->emplace_back("fh", std::to_string(std::lround(fraction * height)));
}

// The options the user may give, checked as burn checks them. The frame
// gives the size, and its RGBA samples the matrix and range; the file and track are
// taken out before, and the pixel aspect is the user's to give.
void CheckUserOptions(const PluginOptionList& options, int height) {
    PluginOptionList checked;
    for (const auto& option : options) {
        if (option.first == "width" || option.first == "height" || option.first == "matrix" ||
            option.first == "range")
            throw HostError("-" + option.first +
                            " is set by the effect from the frames; leave it out");
        if (option.first != "sar") checked.push_back(option);
    }
    CheckPluginOptions(checked, height);
}

}  // namespace

EffectConfiguration ConfigureEffect(const EffectSettings& settings, int width, int height,
                                    const std::function<void(const std::string&)>& warn) {
    EffectConfiguration configuration;
    configuration.microsecondsPerUnit = MicrosecondsPerUnit(settings.timeUnit);
    PluginOptionList options = ParseOptionLine(settings.options);
    const std::string file = TakeOption(&options, "file", settings.file);
    const std::string chosenTrack = TakeOption(&options, "track", settings.track);
    if (file.empty())
        throw HostError("no subtitle file: give the file parameter, or -file in options");
    AddFontHeight(settings.fontHeight, height, &options);
    CheckUserOptions(options, height);

    if (!settings.styles.empty() && settings.styles != "file" && settings.styles != "plain")
        throw HostError("styles must be file or plain, not '" + settings.styles + "'");
    CommandLine line;
    line.pluginOptions = options;
    if (!settings.styles.empty()) line.hostOptions["styles"] = settings.styles;
    if (!chosenTrack.empty()) line.hostOptions["track"] = chosenTrack;
    const StylesChoice styles = ChooseStyles(line, file);

    SubtitleOptions reading;
    reading.track = chosenTrack;
    // -quiet 1 silences the warnings about the file as it does the plug-in's.
    if (OptionValue(options, "quiet", "0") == "0")
        reading.warn = warn;
    else
        reading.warn = [](const std::string&) {};
    reading.note = [](const std::string&) {};
    configuration.subtitles = std::make_unique<PreparedSubtitles>(file, reading);

    const PluginOptionList styleOptions = styles.PluginOptions();
    options.insert(options.begin(), styleOptions.begin(), styleOptions.end());
    options.emplace_back("matrix", "601");
    options.emplace_back("range", "0");
    // An empty pixel aspect is square, and replaces another instance's.
    const bool sarGiven = std::any_of(options.begin(), options.end(),
                                      [](const auto& option) { return option.first == "sar"; });
    if (!sarGiven) options.emplace_back("sar", "");
    configuration.arguments =
        BuildPluginArguments(options, configuration.subtitles->pluginPath(), width, height,
                             /*spellOutDefaults=*/true, styles.styled, chosenTrack);
    return configuration;
}
