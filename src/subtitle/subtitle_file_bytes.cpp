#include "subtitle/subtitle_file_bytes.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "subtitle/open_subtitle_file.h"

namespace {
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
}  // namespace

bool ReadSubtitleFile(const char* path, std::string& bytes) {
    bytes.clear();
    std::unique_ptr<FILE, FileCloser> file(OpenSubtitleFile(path, "rb"));
    if (!file) return false;
    struct stat st;
    // The size is only a hint for the buffer: a file that grows while it is
    // read is read to its end all the same.
    if (fstat(fileno(file.get()), &st) == 0 && st.st_size > 0 &&
        static_cast<unsigned long long>(st.st_size) < bytes.max_size())
        bytes.reserve(static_cast<size_t>(st.st_size));
    char buffer[1 << 16];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;)
        bytes.append(buffer, got);
    return !std::ferror(file.get());
}
