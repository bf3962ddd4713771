#pragma once
// What one set of the effect's parameters configures the plug-in with: the
// subtitle file made ready as `subburn burn` makes it (encoding chosen,
// copies where the plug-in could not read the file itself), and the
// plug-in's whole argument vector for the frame size, every row spelt out.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frei0r/effect_settings.h"
#include "host/subtitles/prepared_subtitles.h"

struct EffectConfiguration {
    std::unique_ptr<PreparedSubtitles> subtitles;  // kept while the plug-in reads its path
    std::vector<std::string> arguments;            // argv[0] first
    double microsecondsPerUnit = 1e6;              // of a frame time the host passes
};

// HostError naming the parameter or file and the cause, for anything that
// would not show as meant: a bad time unit, option line or value, an option
// the effect sets itself, no file, or a file of which nothing is drawn.
// `warn` hears what burn would warn of (a NUL character in the file...).
EffectConfiguration ConfigureEffect(const EffectSettings& settings, int width, int height,
                                    const std::function<void(const std::string&)>& warn);
