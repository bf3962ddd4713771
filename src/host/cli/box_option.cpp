/*
 * Offers --box and carries its value, unparsed, into the plug-in's option list under the name box,
 * refusing a list that already holds that option.
 */
#include "host/cli/box_option.h"

const HostOption kBoxOption = {
    "box", "COLOUR[@OPACITY]",
    "box behind each line of plain text: black, #202020, black@0.6 or black@60% (opacity 0.0 to "
    "1.0 or in percent; default opaque)"};

void AddBoxOption(const CommandLine& line, PluginOptionList* options) {
    if (!line.Has("box")) return;
    for (const auto& option : *options) {
        if (option.first == "box")
            throw UsageError("--box and -box say the same: give one of them");
    }
    options->emplace_back("box", line.Value("box"));
}
