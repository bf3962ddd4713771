#pragma once
// --shift TIME, --fps-from RATE and --fps-to RATE: the timing fixes burn,
// preview and cues share. Burn and preview hand them to the plug-in as its
// options -shift, -fpsfrom and -fpsto, which apply to whatever file it
// reads, a track's included; cues maps the times it lists with them.

#include <string>
#include <vector>

#include "host/cli/command_line.h"
#include "host/cli/plugin_arguments.h"
#include "subtitle/cue_time_mapping.h"

// A command's option table with the three timing options put in before its
// last row (--help).
std::vector<HostOption> WithTimingOptions(std::vector<HostOption> options);

// The user's plug-in options with the timing host options added as the
// plug-in's. UsageError for a shift that is no time, a rate that is none,
// one rate without the other, or a fix given both ways.
PluginOptionList PluginOptionsWithTiming(const CommandLine& line);

// The mapping the plug-in makes of those options.
CueTimeMapping TimingOf(const PluginOptionList& options);
