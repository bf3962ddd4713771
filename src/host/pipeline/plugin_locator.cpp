/*
 * Finds shipped files from the running executable's directory and loads the plug-in. Both lookups
 * share one search, which tries the build-tree place first, then the installed one, and throws
 * with both paths when neither holds a regular file. The directory is worked out anew on each
 * lookup; nothing is cached.
 */
#include "host/pipeline/plugin_locator.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "host/run/host_error.h"

namespace {
bool IsFile(const std::string& path) {
    struct stat st;
    // stat follows symbolic links, so a link to a regular file counts, while a directory or a
    // dangling link does not.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// `name` in the build tree's `besideDir` or the installed `installedDir`,
// both relative to the executable's directory.
std::string FindShipped(const std::string& what, const std::string& besideDir,
                        const std::string& installedDir, const std::string& name) {
    const std::string dir = ExecutableDirectory();
    const std::string beside = dir + besideDir + "/" + name;
    const std::string installed = dir + "/" + installedDir + "/" + name;
    if (IsFile(beside)) return beside;
    if (IsFile(installed)) return installed;
    throw HostError("cannot find " + what + " " + name + ": neither '" + beside + "' nor '" +
                    installed + "' exists");
}
}  // namespace

std::string ExecutableDirectory() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) return ".";
    // readlink writes no terminating zero, so the string takes its length from n.
    std::string exe(path, static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    // A slash at index 0 is kept: "/subburn" gives "/", "/opt/bin/subburn" gives "/opt/bin".
    return slash == std::string::npos ? "." : exe.substr(0, slash ? slash : 1);
}

std::string DefaultPluginPath() {
    return FindShipped("the plug-in", "", SUBBURN_PLUGIN_DIR_FROM_BIN, SUBBURN_DEFAULT_PLUGIN);
}

std::string DemoDataPath(const std::string& name) {
    return FindShipped("the demo file", "/data/demo", SUBBURN_DATA_DIR_FROM_BIN "/demo", name);
}

void OpenPlugin(PluginLibrary& library, const std::string& path) {
    std::string error;
    if (!library.Open(path, &error))
        throw HostError("cannot load the plug-in '" + path + "': " + error);
}
