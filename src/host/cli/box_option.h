#pragma once
// --box COLOUR[@OPACITY]: the box behind each line of plain text, handed to
// the plug-in as its option -box.

#include "host/cli/command_line.h"
#include "host/cli/plugin_arguments.h"

extern const HostOption kBoxOption;

// Adds --box to the user's plug-in options as -box. UsageError when -box is
// given as well.
void AddBoxOption(const CommandLine& line, PluginOptionList* options);
