/*
 * Finds the inputs of the tests through build-time macros and environment variables, and makes the
 * scratch folders and files they write. A written file goes through WriteTempFile to MakeTempDir,
 * which enters each folder it creates in one registry shared by the process. The registry's
 * destructor empties and removes those folders at exit.
 */
#include "support/test_paths.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace testpaths {
namespace {
bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Returning 0 keeps nftw walking, so an entry that can't be removed doesn't stop the rest from
// going.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    std::remove(path);
    return 0;
}

// The folders MakeTempDir made, removed with all they hold when the process
// that made them ends. A forked child (a death test) that exits leaves them
// to their owner.
class TempDirRegistry {
  public:
    void Add(const std::string& dir) {
        std::lock_guard<std::mutex> guard(lock_);
        dirs_.push_back(dir);
    }
    ~TempDirRegistry() {
        if (getpid() != owner_) return;
        // Depth first, links not followed: only what lies inside goes.
        for (const std::string& dir : dirs_)
            nftw(dir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

  private:
    std::mutex lock_;
    // Taken when the registry is built; a forked child inherits the value, while its own getpid()
    // differs.
    const pid_t owner_ = getpid();
    std::vector<std::string> dirs_;
};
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
    static TempDirRegistry made;
    // mkdtemp replaces the six X in place, so pattern then holds the real folder name.
    if (!mkdtemp(pattern.data())) return std::string();
    made.Add(pattern);
    return pattern;
}

std::string WriteTempFile(const std::string& name, const std::string& bytes) {
    static const std::string dir = MakeTempDir();
    const std::string path = dir + "/" + name;
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string Utf16LeFile(const std::u16string& text) {
    std::string bytes = "\xff\xfe";
    for (char16_t unit : text) {
        // Low byte first: U+20AC is written as AC 20.
        bytes += static_cast<char>(unit & 0xff);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::string Utf16LeFile(const std::string& latin1) {
    std::u16string units;
    // Where char is signed, byte E9 would widen to FFE9 without the step through unsigned char.
    for (char c : latin1) units += static_cast<char16_t>(static_cast<unsigned char>(c));
    return Utf16LeFile(units);
}

}  // namespace testpaths
