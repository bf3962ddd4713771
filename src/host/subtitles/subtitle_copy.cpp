#include "host/subtitles/subtitle_copy.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/run/host_error.h"

namespace {

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

SubtitleCopy::SubtitleCopy(const std::string& originalPath, const std::string& bytes) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/subburn-subtitles-XXXXXX";
    if (!mkdtemp(pattern.data())) Fail(pattern);
    directory_ = pattern;
    path_ = directory_ + "/" + BaseName(originalPath);
    FILE* file = std::fopen(path_.c_str(), "wb");
    if (!file) Fail(path_);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) Fail(path_);
}

SubtitleCopy::~SubtitleCopy() { Remove(); }

void SubtitleCopy::Remove() {
    if (!path_.empty()) unlink(path_.c_str());
    if (!directory_.empty()) rmdir(directory_.c_str());
}

void SubtitleCopy::Fail(const std::string& what) {
    const std::string message =
        "cannot write the converted subtitles (" + what + "): " + std::strerror(errno);
    Remove();
    throw HostError(message);
}
