#include "host/run/temporary_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "host/run/cancellation.h"
#include "host/run/host_error.h"
#include "host/run/write_destination.h"

namespace {

// Temporary files are named ".NAME.subburn-PID-XXXXXX" beside NAME: the
// writer's process id tells a later run whether the writer may still run.
constexpr char kTag[] = ".subburn-";

bool SameFile(const struct stat& a, const std::string& path) {
    struct stat b;
    return stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string TemporaryPrefix(const std::string& target) { return "." + BaseNameOf(target) + kTag; }

mode_t DefaultFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Flushes a directory's entries, so that a rename in it survives a power
// cut. File systems that cannot flush a directory need not: ignored.
void SyncDirectory(const std::string& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Whether the temporary file `path`, made by process `pid`, was left by a
// writer that is gone: the process no longer runs and nobody holds the
// lock its writer takes. A process id in use again, or a writer in another
// process namespace, keeps the file.
bool WriterGone(const std::string& path, long pid) {
    if (pid <= 0 || pid == getpid()) return false;
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) return false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    const bool unlocked = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return unlocked;
}

// The process id in a temporary file's name after its prefix ("PID-XXXXXX"),
// 0 when the rest is not in that form.
long WriterOf(const std::string& rest) {
    char* end = nullptr;
    const long pid = std::strtol(rest.c_str(), &end, 10);
    if (end == rest.c_str() || *end != '-' || std::strlen(end + 1) != 6) return 0;
    return pid;
}

// A fresh name for a temporary file beside `target`.
std::string RandomTemporaryName(const std::string& target) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    std::string suffix;
    for (int i = 0; i < 6; ++i) suffix += kLetters[random() % (sizeof kLetters - 1)];
    return DirectoryOf(target) + "/" + TemporaryPrefix(target) + std::to_string(getpid()) + "-" +
           suffix;
}

}  // namespace

void RemoveStaleTemporaryFiles(const std::string& finalPath) {
    const std::string dir = DirectoryOf(finalPath);
    const std::string prefix = TemporaryPrefix(finalPath);
    DIR* listing = opendir(dir.c_str());
    if (!listing) return;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string path = dir + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (WriterGone(path, WriterOf(name.substr(prefix.size())))) unlink(path.c_str());
    }
    closedir(listing);
}

TemporaryOutput::TemporaryOutput(const std::string& finalPath,
                                 const std::vector<std::string>& inputs, const std::string& what)
    : finalPath_(finalPath), what_(what) {
    if (finalPath.empty() || finalPath.back() == '/')
        throw HostError(what + " '" + finalPath + "' is not a file name");
    if (finalPath == "-") {
        direct_ = true;
        writePath_ = "pipe:1";
        return;
    }
    struct stat existing;
    if (stat(finalPath.c_str(), &existing) == 0) {
        for (const std::string& input : inputs) {
            if (SameFile(existing, input))
                throw HostError(what + " '" + finalPath + "' is the input file '" + input +
                                "'; choose another " + what + " name");
        }
    }
    const WriteDestination destination = DestinationOf(finalPath, what);
    if (destination.kind == WriteDestination::Kind::kInPlace) {
        direct_ = true;
        writePath_ = finalPath;
        return;
    }
    targetPath_ = destination.path;
    RemoveStaleTemporaryFiles(targetPath_);
    OpenUnnamed(DirectoryOf(targetPath_));
    if (fd_ < 0) OpenNamed(DirectoryOf(targetPath_));
}

// An unnamed file in `dir`, which a crash cannot leave behind. Writers open
// it by its /proc name; where either is missing, fd_ stays -1.
void TemporaryOutput::OpenUnnamed(const std::string& dir) {
    fd_ = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ < 0) return;
    const std::string name = "/proc/self/fd/" + std::to_string(fd_);
    if (access(name.c_str(), W_OK) != 0) {
        close(fd_);
        fd_ = -1;
        return;
    }
    writePath_ = name;
}

void TemporaryOutput::OpenNamed(const std::string& dir) {
    std::string pattern =
        dir + "/" + TemporaryPrefix(targetPath_) + std::to_string(getpid()) + "-XXXXXX";
    fd_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) Fail(std::strerror(errno));
    // The lock tells later runs that the writer still works on the file.
    flock(fd_, LOCK_EX);
    fchmod(fd_, DefaultFileMode());
    temporaryName_ = pattern;
    writePath_ = pattern;
    SetFileToRemoveOnSignal(temporaryName_);
}

TemporaryOutput::~TemporaryOutput() {
    if (!direct_ && !committed_ && !temporaryName_.empty()) {
        SetFileToRemoveOnSignal("");
        unlink(temporaryName_.c_str());
    }
    if (fd_ >= 0) close(fd_);
}

void TemporaryOutput::Fail(const std::string& cause) const {
    throw HostError("cannot write the " + what_ + " '" + finalPath_ + "': " + cause);
}

// Links the unnamed file under the final name; an existing file there is
// replaced in one step, by a link under a temporary name renamed over it.
void TemporaryOutput::LinkIntoPlace() {
    if (linkat(AT_FDCWD, writePath_.c_str(), AT_FDCWD, targetPath_.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return;
    if (errno != EEXIST) Fail(std::strerror(errno));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = RandomTemporaryName(targetPath_);
        if (linkat(AT_FDCWD, writePath_.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST) continue;
            Fail(std::strerror(errno));
        }
        if (std::rename(name.c_str(), targetPath_.c_str()) == 0) return;
        const int cause = errno;
        unlink(name.c_str());
        Fail(std::strerror(cause));
    }
    Fail(std::strerror(EEXIST));
}

void TemporaryOutput::Commit() {
    if (direct_ || committed_) return;
    if (fsync(fd_) != 0) Fail(std::strerror(errno));
    // The name may have become something else while the run wrote: only a
    // file, or nothing, is replaced.
    struct stat st;
    if (lstat(targetPath_.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        Fail("it is no longer a regular file; the new one is not put in its place");
    if (temporaryName_.empty()) {
        LinkIntoPlace();
    } else if (std::rename(temporaryName_.c_str(), targetPath_.c_str()) != 0) {
        Fail(std::strerror(errno));
    }
    committed_ = true;
    SetFileToRemoveOnSignal("");
    SyncDirectory(DirectoryOf(targetPath_));
}
