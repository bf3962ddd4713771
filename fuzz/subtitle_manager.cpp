// Loads arbitrary bytes as a subtitle file through the manager and asks a
// few lookups, each answer also as it is drawn (decoded in the file's code
// page, SRT markup removed). The first input byte picks the extension (srt,
// ass, ssa).

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "subtitle/drawn_text.h"
#include "subtitle/xc_subtitle_manager.h"

namespace {

// A private directory for the input file, removed again at exit.
class TempDir {
  public:
    TempDir() {
        char pattern[] = "/tmp/subburn-fuzz-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        dir_ = pattern;
    }
    ~TempDir() {
        for (const char* ext : {"srt", "ass", "ssa"}) std::remove(File(ext).c_str());
        rmdir(dir_.c_str());
    }
    std::string File(const char* ext) const { return dir_ + "/input." + ext; }

  private:
    std::string dir_;
};

void Ask(xcSubtitleManager& manager, int64_t time) {
    if (manager.isUtf16) {
        if (const char16_t* text = manager.GetTextW(time)) (void)DrawnText(manager, text);
    } else if (const char* text = manager.GetText(time)) {
        (void)DrawnText(manager, text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const TempDir dir;
    static const char* const kExtensions[] = {"srt", "ass", "ssa"};
    const std::string path = dir.File(kExtensions[data[0] % 3]);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);

    static xcSubtitleManager reused;  // parsers keep state between loads
    xcSubtitleManager fresh;
    for (xcSubtitleManager* manager : {&fresh, &reused}) {
        manager->Load(path.c_str());
        if (!manager->IsLoaded()) continue;
        int64_t probe = 0;
        for (size_t i = 1; i < size && i < 9; ++i) probe = (probe << 8) | data[i];
        for (int64_t time : {int64_t{0}, int64_t{1000}, probe, int64_t{-1}, INT64_MAX, INT64_MIN})
            Ask(*manager, time);
        manager->VisitEntries([manager](const auto& table) {
            for (const auto& keyed : table) {
                Ask(*manager, keyed.second.start);
                Ask(*manager, keyed.second.end);
                break;
            }
        });
    }
    return 0;
}
