/*
 * Merges the host's timing options into the plug-in's option list, checks the result, and builds a
 * cue time mapping from such a list. PluginOptionsWithTiming does the merging and checking;
 * TimingOf only converts, so it should be given a list that has already passed through it. Both
 * look options up by their plug-in names, so values given in either spelling meet the same checks.
 */
#include "host/cli/timing_options.h"

#include <cstdlib>
#include <iterator>

#include "host/run/time_text.h"

namespace {

struct TimingOption {
    const char* host;
    const char* plugin;
};
const TimingOption kTimingOptions[] = {
    {"shift", "shift"}, {"fps-from", "fpsfrom"}, {"fps-to", "fpsto"}};

// The last of several equal names wins. The result points into `options`, so adding to that list
// can invalidate it.
const std::string* Find(const PluginOptionList& options, const std::string& name) {
    const std::string* found = nullptr;
    for (const auto& [optionName, value] : options)
        if (optionName == name) found = &value;
    return found;
}

// Milliseconds of a time with an optional sign: "-1.5", "+0:00:02,500".
std::string ShiftMilliseconds(const std::string& text) {
    // The sign is cut off before parsing and put back at the end, so fractions of a millisecond
    // are dropped towards zero: "-1.5" parses to 1500000, becomes 1500 and returns "-1500".
    const bool negative = !text.empty() && text[0] == '-';
    const bool sign = negative || (!text.empty() && text[0] == '+');
    const int64_t ms = ParseTimeText(text.substr(sign ? 1 : 0)) / 1000;
    return std::to_string(negative ? -ms : ms);
}

// A null `text` means the rate was not given and passes.
void CheckRate(const std::string& name, const std::string* text) {
    int64_t num = 0, den = 0;
    if (text && !ParseFrameRate(text->c_str(), &num, &den))
        throw UsageError(name + " wants a frame rate such as 25, 23.976 or 24000/1001, not '" +
                         *text + "'");
}

}  // namespace

std::vector<HostOption> WithTimingOptions(std::vector<HostOption> options) {
    const HostOption timing[] = {
        {"shift", "TIME", "move every cue by TIME (-1.5, +0:00:02.250, 500ms; negative: earlier)"},
        {"fps-from", "RATE",
         "with --fps-to: the frame rate the cue times were made for (23.976, 25, 24000/1001)"},
        {"fps-to", "RATE", "with --fps-from: the frame rate of the video they are shown on"},
    };
    // The empty case is handled apart because end() - 1 needs at least one row.
    options.insert(options.empty() ? options.end() : options.end() - 1, std::begin(timing),
                   std::end(timing));
    return options;
}

PluginOptionList PluginOptionsWithTiming(const CommandLine& line) {
    PluginOptionList options = line.pluginOptions;
    for (const TimingOption& option : kTimingOptions) {
        if (!line.Has(option.host)) continue;
        if (Find(options, option.plugin))
            throw UsageError(std::string("--") + option.host + " and -" + option.plugin +
                             " say the same: give one of them");
        const std::string value = line.Value(option.host);
        options.emplace_back(
            option.plugin, std::string(option.host) == "shift" ? ShiftMilliseconds(value) : value);
    }
    // Looked up only after the loop, since emplace_back may move the strings these pointers refer
    // to.
    const std::string* from = Find(options, "fpsfrom");
    const std::string* to = Find(options, "fpsto");
    CheckRate("--fps-from", from);
    CheckRate("--fps-to", to);
    // The negations turn the pointers into booleans, so this is true when exactly one rate is
    // present.
    if (!from != !to) throw UsageError("--fps-from and --fps-to go together: give both");
    if (const std::string* shift = Find(options, "shift")) {
        char* end = nullptr;
        // Only the stopping point matters: "1500ms" leaves `end` at the "m" and is refused.
        std::strtol(shift->c_str(), &end, 10);
        if (shift->empty() || *end)
            throw UsageError("-shift wants whole milliseconds, not '" + *shift + "'");
    }
    return options;
}

CueTimeMapping TimingOf(const PluginOptionList& options) {
    const std::string* shift = Find(options, "shift");
    const std::string* from = Find(options, "fpsfrom");
    const std::string* to = Find(options, "fpsto");
    return MakeCueTimeMapping(shift ? std::atoi(shift->c_str()) : 0, from ? from->c_str() : nullptr,
                              to ? to->c_str() : nullptr);
}
