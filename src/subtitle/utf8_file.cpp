#include "subtitle/utf8_file.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/utf8_decoder.h"
#include "subtitle/open_subtitle_file.h"

namespace {
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
}  // namespace

bool IsUtf8File(const char* path) {
    std::unique_ptr<FILE, FileCloser> file(OpenSubtitleFile(path, "rb"));
    if (!file) return false;
    // Pieces are checked in turn; a sequence cut off at the end of a piece
    // moves to the front of the next one.
    char buffer[1 << 14];
    size_t carried = 0;
    for (;;) {
        const size_t got = std::fread(buffer + carried, 1, sizeof buffer - carried, file.get());
        const size_t filled = carried + got;
        if (got == 0) return !std::ferror(file.get()) && carried == 0;
        const size_t tail = IncompleteUtf8Tail(buffer, filled);
        if (!IsValidUtf8(buffer, filled - tail)) return false;
        std::memmove(buffer, buffer + filled - tail, tail);
        carried = tail;
    }
}
