// The host's reading of a subtitle file's encoding on arbitrary bytes:
// detection, the choice with or without a given name, the UTF-16LE copy the
// plug-in then reads, and the look of a file that draws nothing. The first
// byte picks the extension and whether a name is given.

#include "host/subtitles/subtitle_encoding.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/subtitles/charset_detector.h"
#include "host/subtitles/drawn_entries.h"
#include "input_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static InputFiles files;
    const bool ass = data[0] & 1;
    const char* given = (data[0] & 6) == 2 ? "CP1251" : (data[0] & 6) == 4 ? "SHIFT_JIS" : "";
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string path = files.Write(ass ? "input.ass" : "input.srt", bytes);
    if (path.empty()) return 0;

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
    const std::string copyPath = files.Write(ass ? "copy.ass" : "copy.srt", copy);
    if (copyPath.empty()) return 0;
    xcSubtitleManager copied;
    copied.Load(copyPath.c_str());
    if (!copied.isUtf16) std::abort();
    (void)DrawnEntryCount(copied);
    return 0;
}
