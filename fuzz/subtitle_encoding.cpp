// The host's reading of a subtitle file's encoding on arbitrary bytes:
// detection, the choice with or without a given name, the UTF-16LE copy the
// plug-in then reads, and the look of a file that draws nothing. The first
// byte picks the extension and whether a name is given.

#include "host/subtitle_encoding.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/charset_detector.h"
#include "host/drawn_entries.h"

namespace {

class TempDir {
  public:
    TempDir() {
        char pattern[] = "/tmp/subburn-fuzz-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        dir_ = pattern;
    }
    ~TempDir() {
        for (const char* name : {"input.srt", "input.ass", "copy.srt", "copy.ass"})
            std::remove(File(name).c_str());
        rmdir(dir_.c_str());
    }
    std::string File(const char* name) const { return dir_ + "/" + name; }

  private:
    std::string dir_;
};

bool Write(const std::string& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    return std::fclose(file) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const TempDir dir;
    const bool ass = data[0] & 1;
    const char* given = (data[0] & 6) == 2 ? "CP1251" : (data[0] & 6) == 4 ? "SHIFT_JIS" : "";
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string path = dir.File(ass ? "input.ass" : "input.srt");
    if (!Write(path, bytes)) return 0;

    (void)DetectCharset(bytes);
    (void)LooksLike(bytes);
    xcSubtitleManager manager;
    manager.Load(path.c_str());
    const SubtitleEncoding encoding = ChooseSubtitleEncoding(bytes, manager, given);
    if (encoding.markLength > bytes.size()) std::abort();
    if (!encoding.copied) return 0;
    bool replaced = false;
    const std::string copy = Utf16LeCopy(bytes, encoding, replaced);
    if (copy.size() < 2 || copy.size() % 2 != 0) std::abort();
    const std::string copyPath = dir.File(ass ? "copy.ass" : "copy.srt");
    if (!Write(copyPath, copy)) return 0;
    xcSubtitleManager copied;
    copied.Load(copyPath.c_str());
    if (!copied.isUtf16) std::abort();
    (void)DrawnEntryCount(copied);
    return 0;
}
