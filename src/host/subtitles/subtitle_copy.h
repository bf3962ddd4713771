#pragma once
// A converted copy of a subtitle file in a private temporary directory,
// under the original's file name, its extension in lower case, so that the
// plug-in chooses its reader by that extension. Removed with its directory when the object goes.

#include <string>

class SubtitleCopy {
  public:
    // Writes `bytes` as a copy of `originalPath`; HostError when it cannot.
    SubtitleCopy(const std::string& originalPath, const std::string& bytes);
    ~SubtitleCopy();
    SubtitleCopy(const SubtitleCopy&) = delete;
    SubtitleCopy& operator=(const SubtitleCopy&) = delete;

    const std::string& path() const { return path_; }

  private:
    void Remove();
    // Removes what was made so far and throws HostError naming `what`.
    [[noreturn]] void Fail(const std::string& what);

    std::string directory_;
    std::string path_;
};
