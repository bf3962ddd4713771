// Loading a 10 MB SubRip file and answering lookups over it, through the
// subtitle manager as the plug-in does.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "subtitle/xc_subtitle_manager.h"

namespace {

// 5000 cues of four lines each: exactly the 20000 lines the reader accepts,
// so the text lines are long (about 2 KB) to reach 10 MB.
constexpr int kCues = 5000;
// Distance between cue starts. Each cue lasts 500 ms longer than this, so neighbours overlap: cue
// 1 runs from 2000 to 4500 and cue 2 starts at 4000.
constexpr int kCueMillis = 2000;
constexpr int kLookups = 100000;

// Milliseconds as an SRT time, HH:MM:SS,mmm. The last cue starts at 10000000 ms, which gives
// 02:46:40,000.
std::string Clock(long ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld,%03ld", ms / 3600000, ms / 60000 % 60,
                  ms / 1000 % 60, ms % 1000);
    return text;
}

class GeneratedFile {
  public:
    // 8-bit, or UTF-16LE with its mark (the same text in 20 MB).
    explicit GeneratedFile(bool utf16) {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/subburn-bench-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        dir_ = pattern;
        path_ = dir_ + "/big.srt";
        FILE* file = std::fopen(path_.c_str(), "wb");
        if (!file) std::abort();
        if (utf16) std::fputs("\xff\xfe", file);
        std::string words;
        while (words.size() < 2040) words += "subtitle text with words ";
        // The repeated phrase has 25 characters, so 82 copies give 2050 per text line, and 5000
        // blocks come to a little over 10 MB. The number at the end makes each text different.
        for (int i = 1; i <= kCues; ++i) {
            const long start = static_cast<long>(i) * kCueMillis;
            const std::string block = std::to_string(i) + "\r\n" + Clock(start) + " --> " +
                                      Clock(start + kCueMillis + 500) + "\r\n" + words +
                                      std::to_string(i) + "\r\n\r\n";
            if (utf16) {
                // Appending a zero byte is enough to widen a character, since the block is pure
                // ASCII.
                for (char c : block) std::fwrite(std::string{c, '\0'}.data(), 1, 2, file);
            } else {
                std::fwrite(block.data(), 1, block.size(), file);
            }
        }
        // Taken after the last write, so it is the full file size, including the UTF-16 mark.
        bytes_ = std::ftell(file);
        std::fclose(file);
    }
    ~GeneratedFile() {
        // The file goes first: rmdir removes only an empty folder.
        std::remove(path_.c_str());
        rmdir(dir_.c_str());
    }
    const std::string& Path() const { return path_; }
    long Bytes() const { return bytes_; }

  private:
    std::string dir_;
    std::string path_;
    long bytes_ = 0;
};

// The first call writes both files, whichever is asked for; later calls reuse them, and they are
// removed at exit. Callers fetch the file before their timed loop.
const GeneratedFile& File(bool utf16 = false) {
    static const GeneratedFile narrow(false);
    static const GeneratedFile wide(true);
    return utf16 ? wide : narrow;
}

// Argument 0: the 8-bit file; 1: the UTF-16 one.
void BM_Load10MB(benchmark::State& state) {
    const GeneratedFile& file = File(state.range(0) != 0);
    xcSubtitleManager manager;
    for (auto _ : state) {
        if (!manager.Load(file.Path().c_str())) state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(state.iterations() * file.Bytes());
    state.counters["file_MB"] = static_cast<double>(file.Bytes()) / 1e6;
}
BENCHMARK(BM_Load10MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Lookups100k(benchmark::State& state) {
    xcSubtitleManager manager;
    if (!manager.Load(File().Path().c_str())) {
        state.SkipWithError("load failed");
        return;
    }
    // Runs from 0 to 10004000 ms, so lookups also fall before the first cue (2000) and after the
    // last one ends (10002500). It is 64-bit because i * span reaches about 10^12.
    const int64_t span = static_cast<int64_t>(kCues + 2) * kCueMillis;
    for (auto _ : state) {
        for (int i = 0; i < kLookups; ++i) {
            // Times rise by about 100 ms per lookup, some 20 lookups for each cue start.
            benchmark::DoNotOptimize(manager.GetText(i * span / kLookups));
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_Lookups100k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
