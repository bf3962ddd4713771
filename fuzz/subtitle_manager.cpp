// Loads arbitrary bytes as a subtitle file through the manager and asks a
// few lookups, each answer also as it is drawn (decoded in the file's code
// page, SRT markup removed), joined and cue by cue. The first input byte
// picks the extension (srt, ass, ssa).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "input_files.h"
#include "subtitle/drawn_cues.h"
#include "subtitle/drawn_text.h"
#include "subtitle/xc_subtitle_manager.h"

namespace {

void Ask(xcSubtitleManager& manager, int64_t time) {
    std::vector<ShownCue> shown;
    if (manager.GetShownCues(time, &shown)) {
        DrawnCues drawn;
        (void)drawn.Update(manager, shown);
    }
    if (manager.isUtf16) {
        if (const char16_t* text = manager.GetTextW(time)) (void)DrawnText(manager, text);
    } else if (const char* text = manager.GetText(time)) {
        (void)DrawnText(manager, text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static InputFiles files;
    static const char* const kNames[] = {"input.srt", "input.ass", "input.ssa"};
    const std::string path = files.Write(kNames[data[0] % 3], data + 1, size - 1);
    if (path.empty()) return 0;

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
