#pragma once
// Where the host finds the plug-in it loads when --plugin names none.

#include <string>

// The built plug-in beside the running executable.
std::string DefaultPluginPath();
// The directory of the running executable ("." when it cannot be told).
std::string ExecutableDirectory();
