/*
 * Works out the running executable's directory from /proc/self/exe, names the default plug-in in
 * it without checking that the file exists, and turns a failed load into a HostError.
 */
#include "host/plugin_locator.h"

#include <unistd.h>

#include <climits>

#include "host/host_error.h"

std::string ExecutableDirectory() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) return ".";
    std::string exe(path, static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    // For an executable directly under the root the slash itself is kept, so "/subburn" gives "/"
    // and not an empty string.
    return slash == std::string::npos ? "." : exe.substr(0, slash ? slash : 1);
}

std::string DefaultPluginPath() { return ExecutableDirectory() + "/" + SUBBURN_DEFAULT_PLUGIN; }

void OpenPlugin(PluginLibrary& library, const std::string& path) {
    std::string error;
    if (!library.Open(path, &error))
        throw HostError("cannot load the plug-in '" + path + "': " + error);
}
