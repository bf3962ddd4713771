/*
 * Copies a pipe or the standard input into a file in a fresh temporary directory, so that it can
 * be read more than once. The constructor does all the work: Copy enforces the byte cap while it
 * writes and counts line feeds, and CheckLines then judges that count by the format of the
 * finished copy. Errors once the directory exists go through Fail, which cleans up first;
 * otherwise the destructor removes the copy.
 */
#include "host/subtitles/pipe_spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "demux/media_open.h"
#include "host/run/host_error.h"
#include "host/subtitles/subtitle_check.h"
#include "subtitle/subtitle_line_reader.h"

namespace {

// Closes a file descriptor when it goes.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        // The standard streams stay open, as the standard input is only borrowed for "-"; the -1
        // of a failed open is passed over too.
        if (fd_ > STDERR_FILENO) close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// One write may take fewer bytes than asked, so the loop goes on from where it stopped. A signal's
// interruption is retried.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t put = write(fd, data, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        data += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

// Whether the plug-in's line reader would read content of this format.
bool IsReaderFormat(const AVInputFormat* format) {
    // The format is null when probing recognises nothing.
    return format &&
           (std::strcmp(format->name, "srt") == 0 || std::strcmp(format->name, "ass") == 0);
}

}  // namespace

PipeSpool::PipeSpool(const std::string& path) : source_(path) {
    const FileDescriptor input(path == "-" ? STDIN_FILENO : open(path.c_str(), O_RDONLY));
    if (input.get() < 0) throw HostError(path + ": cannot be opened: " + std::strerror(errno));
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/subburn-pipe-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw HostError(path + ": cannot be copied (" + pattern + "): " + std::strerror(errno));
    // Set only once mkdtemp has made the directory and filled in the XXXXXX, so Remove never meets
    // a name that was not created.
    directory_ = pattern;
    path_ = directory_ + "/subtitles";
    CheckLines(Copy(input.get()));
}

PipeSpool::~PipeSpool() { Remove(); }

long long PipeSpool::Copy(int fd) {
    // O_EXCL refuses a file that already exists, and mode 0600 keeps the copy to its owner.
    const FileDescriptor output(open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600));
    if (output.get() < 0) Fail(std::string("cannot be copied: ") + std::strerror(errno));
    std::vector<char> buffer(1 << 20);
    long long total = 0;
    long long lineFeeds = 0;
    for (;;) {
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) Fail(std::string("cannot be read: ") + std::strerror(errno));
        if (got == 0) break;
        // The first byte past the cap refuses the input: nothing more is
        // read than a subtitle file may hold.
        total += got;
        if (total > kMaxSubtitleBytes) Fail(kTooLargeForSubtitles);
        lineFeeds += std::count(buffer.data(), buffer.data() + got, '\n');
        if (!WriteAll(output.get(), buffer.data(), static_cast<size_t>(got)))
            Fail(std::string("cannot be copied: ") + std::strerror(errno));
    }
    return lineFeeds;
}

// The count alone proves nothing, since a binary media file holds line feed bytes by chance; only
// content in a reader's format is refused. The copy is probed only when the count is over the
// limit.
void PipeSpool::CheckLines(long long lineFeeds) {
    if (lineFeeds > kMaxSubtitleLines && IsReaderFormat(ProbedFormat(path_)))
        Fail("rejected by the reader: " + std::to_string(lineFeeds) + " lines, more than the " +
             std::to_string(kMaxSubtitleLines) + " it accepts");
}

std::string PipeSpool::Renamed(std::string message) const {
    // The search resumes after the inserted name, so a source name that itself contains the copy's
    // path cannot be replaced over and over.
    for (size_t at = message.find(path_); at != std::string::npos;
         at = message.find(path_, at + source_.size()))
        message.replace(at, path_.size(), source_);
    return message;
}

// The file goes first, as rmdir takes only an empty directory. Results are ignored: the copy may
// not exist yet when Copy fails to create it.
void PipeSpool::Remove() {
    if (!path_.empty()) unlink(path_.c_str());
    if (!directory_.empty()) rmdir(directory_.c_str());
}

// A constructor that throws never runs its object's destructor, so the cleanup has to happen here.
void PipeSpool::Fail(const std::string& cause) {
    Remove();
    throw HostError(source_ + ": " + cause);
}
