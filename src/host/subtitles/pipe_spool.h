#pragma once
// SUBTITLES from the standard input or a named pipe, copied into a private
// temporary file before anything parses them, under the caps a subtitle
// file has: at most kMaxSubtitleBytes, read no further than that, and no
// more lines than the reader takes when the content is a text format it
// reads. Removed with its directory when the object goes.

#include <string>

class PipeSpool {
  public:
    // Copies `path` ("-": the standard input); HostError naming `path`
    // when it holds too much or cannot be read or copied.
    explicit PipeSpool(const std::string& path);
    ~PipeSpool();
    PipeSpool(const PipeSpool&) = delete;
    PipeSpool& operator=(const PipeSpool&) = delete;

    // The copy.
    const std::string& path() const { return path_; }
    // `message` with the copy's name put back to the name it was read from.
    std::string Renamed(std::string message) const;

  private:
    // Copies from `fd` into the copy; the line feeds copied.
    long long Copy(int fd);
    void CheckLines(long long lineFeeds);
    void Remove();
    // Removes what was made so far and throws HostError.
    [[noreturn]] void Fail(const std::string& cause);

    std::string source_;
    std::string directory_;
    std::string path_;
};
