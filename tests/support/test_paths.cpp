#include "support/test_paths.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace testpaths {
namespace {
bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

std::string Fixture(const std::string& name) { return std::string(SUBBURN_FIXTURES) + "/" + name; }

std::string RealSubtitlesDir() {
    if (const char* env = std::getenv("SUBBURN_TESTDATA"); env && IsDirectory(env)) return env;
    std::string beside = std::string(SUBBURN_SOURCE_DIR) + "/../shared/testdata/subtitles";
    return IsDirectory(beside) ? beside : std::string();
}

std::string PluginPath() { return SUBBURN_PLUGIN_PATH; }
std::string HostPath() { return SUBBURN_HOST_PATH; }

std::string MakeTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/subburn-test-XXXXXX";
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}

}  // namespace testpaths
