#include "platform/wide_stdio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/utf16_text.h"

namespace {
// 0 when `fd` is a regular file, now set to block; else why it is not
// read: an errno value.
int RegularFileError(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) return errno;
    return 0;
}
}  // namespace

FILE* OpenRegularFile(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    if (mode[0] != 'r' || std::strchr(mode, '+')) return std::fopen(path, mode);
    // O_NONBLOCK keeps open() from waiting for a pipe's writer; it is
    // cleared again before the first read.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    int cause = RegularFileError(fd);
    FILE* file = cause ? nullptr : fdopen(fd, mode);
    if (!file) {
        if (!cause) cause = errno;
        close(fd);
        errno = cause;
    }
    return file;
}

FILE* _wfopen(const char16_t* path, const char16_t* mode) {
    if (!path || !mode) return nullptr;
    // A lone surrogate cannot name a file on this system; it becomes U+FFFD.
    return OpenRegularFile(Utf16ToUtf8(path).c_str(), Utf16ToUtf8(mode).c_str());
}

char16_t* fgetws16(char16_t* buffer, int count, FILE* file) {
    if (count <= 0) return nullptr;
    int n = 0;
    while (n < count - 1) {
        const int low = getc_unlocked(file);
        if (low == EOF) break;
        const int high = getc_unlocked(file);
        if (high == EOF) break;
        const char16_t unit = static_cast<char16_t>(low | (high << 8));
        buffer[n++] = unit;
        if (unit == u'\n') break;
    }
    buffer[n] = 0;
    if (n == 0 && count > 1) return nullptr;
    return buffer;
}
