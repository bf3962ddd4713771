// Loading of SRT files at the 20000-line limit: an ordinary numbered file,
// and a crafted one whose blocks without index line each look for a free cue
// number from below a run of thousands of taken ones. And the removal of
// markup from a megabyte-long line of tags that are never closed.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "subtitle/srt/srt_markup.h"
#include "subtitle/srt/xc_srt_parser.h"

namespace {

constexpr int kLines = 20000;

// 5000 numbered blocks of four lines: index, timing, text, blank.
std::string NumberedFile() {
    std::string file;
    for (int i = 1; i <= kLines / 4; ++i)
        file += std::to_string(i) + "\n00:00:01,000 --> 00:00:02,000\nline\n\n";
    return file;
}

// 5000 blocks without index take the numbers 0..4999 (two lines each); then
// 2500 times: index 0, timing, text, and a timing line with no index, which
// looks for the first free number above 0 past all of them.
std::string MissingIndexFile() {
    const std::string timing = "00:00:01,000 --> 00:00:02,000\n";
    std::string file;
    for (int i = 0; i < kLines / 4; ++i) file += timing + "x\n";
    for (int i = 0; i < kLines / 8; ++i) file += "0\n" + timing + "x\n" + timing;
    return file;
}

void Load(benchmark::State& state, const std::string& bytes, const char* name) {
    const std::string path = "/tmp/subburn-bench-" + std::to_string(getpid()) + "-" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    xcSrtParser parser;
    for (auto _ : state) {
        benchmark::DoNotOptimize(parser.Load(path.c_str()));
    }
    state.counters["cues"] = static_cast<double>(parser.Cues().size());
    std::remove(path.c_str());
}

void BM_LoadNumberedFile(benchmark::State& state) { Load(state, NumberedFile(), "numbered.srt"); }
BENCHMARK(BM_LoadNumberedFile)->Unit(benchmark::kMillisecond);

void BM_LoadMissingIndexFile(benchmark::State& state) {
    Load(state, MissingIndexFile(), "missing-index.srt");
}
BENCHMARK(BM_LoadMissingIndexFile)->Unit(benchmark::kMillisecond);

// Every "<font " and "{\\" opens a tag whose end never comes.
void BM_RemoveMarkupOfUnclosedTags(benchmark::State& state) {
    std::u16string line;
    while (line.size() < (1u << 20)) line += u"<font {\\an8 ";
    for (auto _ : state) {
        benchmark::DoNotOptimize(RemoveSrtMarkup(line));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size() * 2));
}
BENCHMARK(BM_RemoveMarkupOfUnclosedTags)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
