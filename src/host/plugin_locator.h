#pragma once
// Where the host finds the plug-in it loads when --plugin names none.

#include <string>

#include "host/plugin_library.h"

// The built plug-in beside the running executable.
std::string DefaultPluginPath();
// The directory of the running executable ("." when it cannot be told).
std::string ExecutableDirectory();
// Opens the plug-in at `path`; HostError naming it when it cannot be loaded.
void OpenPlugin(PluginLibrary& library, const std::string& path);
