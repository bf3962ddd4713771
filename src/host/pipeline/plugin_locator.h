#pragma once
// Where the host finds what ships with it: the plug-in it loads when
// --plugin names none, and the demo's data. Both are looked up beside the
// running executable (the build tree) and where `make install` puts them
// relative to it (bin/ -> lib/subburn/, share/subburn/), so that an
// installed or moved tree works wherever it lies.

#include <string>

#include "host/pipeline/plugin_library.h"

// The plug-in beside the executable or in ../lib/subburn; HostError naming
// both places when neither holds it.
std::string DefaultPluginPath();
// The demo file `name` from data/demo beside the executable or from
// ../share/subburn/demo; HostError naming both places when neither holds it.
std::string DemoDataPath(const std::string& name);
// The directory of the running executable ("." when it cannot be told).
std::string ExecutableDirectory();
// Opens the plug-in at `path`; HostError naming it when it cannot be loaded.
void OpenPlugin(PluginLibrary& library, const std::string& path);
