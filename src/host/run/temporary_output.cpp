#include "host/run/temporary_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/run/cancellation.h"
#include "host/run/host_error.h"

namespace {
bool SameFile(const struct stat& a, const std::string& path) {
    struct stat b;
    return stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t DefaultFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}
}  // namespace

TemporaryOutput::TemporaryOutput(const std::string& finalPath,
                                 const std::vector<std::string>& inputs)
    : finalPath_(finalPath) {
    if (finalPath.empty() || finalPath.back() == '/')
        throw HostError("output '" + finalPath + "' is not a file name");
    if (finalPath == "-") {
        direct_ = true;
        writePath_ = "pipe:1";
        return;
    }
    struct stat existing;
    if (stat(finalPath.c_str(), &existing) == 0) {
        for (const std::string& input : inputs) {
            if (SameFile(existing, input))
                throw HostError("output '" + finalPath + "' is the input file '" + input +
                                "'; choose another output name");
        }
        if (S_ISDIR(existing.st_mode)) throw HostError("output '" + finalPath + "' is a directory");
        if (!S_ISREG(existing.st_mode)) {
            direct_ = true;
            writePath_ = finalPath;
            return;
        }
    }
    std::string pattern = DirectoryOf(finalPath) + "/." + BaseName(finalPath) + ".XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0) throw HostError("cannot write '" + finalPath + "': " + std::strerror(errno));
    fchmod(fd, DefaultFileMode());
    close(fd);
    writePath_ = pattern;
    SetFileToRemoveOnSignal(writePath_);
}

TemporaryOutput::~TemporaryOutput() {
    if (direct_ || committed_) return;
    SetFileToRemoveOnSignal("");
    unlink(writePath_.c_str());
}

void TemporaryOutput::Commit() {
    if (direct_ || committed_) return;
    if (std::rename(writePath_.c_str(), finalPath_.c_str()) != 0)
        throw HostError("cannot rename '" + writePath_ + "' to '" + finalPath_ +
                        "': " + std::strerror(errno));
    committed_ = true;
    SetFileToRemoveOnSignal("");
}
