/*
 * The constructor makes a fresh directory, then writes the bytes into it under the name CopyName
 * gives. Each failing step goes through Fail, which clears up and throws, and the destructor
 * shares the same Remove.
 */
#include "host/subtitles/subtitle_copy.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/run/host_error.h"

namespace {

// The file name of `path` with its extension in lower case, as the
// plug-in's reader matches it.
std::string CopyName(const std::string& path) {
    // "/films/Film.EN.SRT" gives "Film.EN.srt"; a name without a point stays as it is.
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t point = name.rfind('.');
    for (size_t i = point == std::string::npos ? name.size() : point; i < name.size(); ++i)
        if (name[i] >= 'A' && name[i] <= 'Z') name[i] = static_cast<char>(name[i] - 'A' + 'a');
    return name;
}

}  // namespace

SubtitleCopy::SubtitleCopy(const std::string& originalPath, const std::string& bytes) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/subburn-subtitles-XXXXXX";
    if (!mkdtemp(pattern.data())) Fail(pattern);
    directory_ = pattern;
    path_ = directory_ + "/" + CopyName(originalPath);
    FILE* file = std::fopen(path_.c_str(), "wb");
    if (!file) Fail(path_);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that the file is closed even after a short write; it also reports
    // errors in flushing buffered bytes.
    if (std::fclose(file) != 0 || !written) Fail(path_);
}

SubtitleCopy::~SubtitleCopy() { Remove(); }

void SubtitleCopy::Remove() {
    if (!path_.empty()) unlink(path_.c_str());
    if (!directory_.empty()) rmdir(directory_.c_str());
}

void SubtitleCopy::Fail(const std::string& what) {
    // Built before Remove, whose calls may change errno. Remove is needed here because a
    // constructor that throws gets no destructor call.
    const std::string message =
        "cannot write the converted subtitles (" + what + "): " + std::strerror(errno);
    Remove();
    throw HostError(message);
}
