/*
 * Sorts a path by what is there now: DestinationOf looks at the name itself with lstat, then at
 * what it leads to with stat. The order of its tests matters, since directories and refused kinds
 * must throw before replacing is considered. A regular file reached through /proc is written in
 * place, which NamesADescriptor finds out by following links one at a time.
 */
#include "host/run/write_destination.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/run/host_error.h"
#include "host/run/usage_error.h"

namespace {

constexpr int kMostLinks = 16;

// Empty when realpath fails, which matches no /proc prefix and makes DestinationOf keep the path
// as given.
std::string Resolved(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// Whether `path` reaches a file through /proc, as /dev/stdout and /dev/fd/N
// do: such a name stands for a descriptor the caller opened (perhaps to
// append), which must be written, not replaced by another file.
bool NamesADescriptor(std::string path) {
    // One link per turn, because resolving all at once would pass through /proc and lose the
    // trace. If /dev/stdout links to /proc/self/fd/1, the second turn sees a directory under
    // /proc.
    for (int i = 0; i < kMostLinks; ++i) {
        const std::string dir = Resolved(DirectoryOf(path));
        if (dir == "/proc" || dir.rfind("/proc/", 0) == 0) return true;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
        char target[PATH_MAX];
        // readlink writes no terminator, so one byte is kept back for it.
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0) return false;
        target[n] = '\0';
        // A relative target counts from the link's own directory.
        path = target[0] == '/' ? std::string(target) : DirectoryOf(path) + "/" + target;
    }
    return false;
}

const char* RefusedKind(mode_t mode) {
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return nullptr;
}

}  // namespace

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

WriteDestination DestinationOf(const std::string& path, const std::string& what) {
    // Catches "out/" as well as an empty path.
    if (BaseNameOf(path).empty()) throw HostError(what + " '" + path + "' is not a file name");
    struct stat link;
    if (lstat(path.c_str(), &link) != 0) return {WriteDestination::Kind::kReplace, path};
    struct stat st;
    // A link to nothing: writing through it makes the file it names.
    if (stat(path.c_str(), &st) != 0) return {WriteDestination::Kind::kInPlace, path};
    if (S_ISDIR(st.st_mode)) throw HostError(what + " '" + path + "' is a directory");
    if (const char* kind = RefusedKind(st.st_mode))
        throw UsageError(what + " '" + path + "' is " + kind +
                         ", which subburn never writes; name a file, a pipe or - instead");
    if (!S_ISREG(st.st_mode) || NamesADescriptor(path))
        return {WriteDestination::Kind::kInPlace, path};
    if (!S_ISLNK(link.st_mode)) return {WriteDestination::Kind::kReplace, path};
    const std::string target = Resolved(path);
    return {WriteDestination::Kind::kReplace, target.empty() ? path : target};
}
