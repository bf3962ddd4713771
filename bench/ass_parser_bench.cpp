// Loading of large ASS scripts (10 MB within the 20000-line limit, 8-bit
// and UTF-16), the cleaning of a megabyte-long line made of blocks, and the
// per-frame lookup over the loaded table.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "subtitle/ass/ass_dialogue_text.h"
#include "subtitle/ass/xc_ass_parser.h"
#include "subtitle/ass/xc_ass_parser_u.h"

namespace {

// 19990 dialogue lines of about 500 bytes, with override blocks and tags.
std::string LargeScript() {
    std::string script =
        "[Script Info]\nScriptType: v4.00+\n[V4+ Styles]\n"
        "Style: Default,Arial,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,"
        "0,0,1,2,2,2,10,10,10,128\n[Events]\n";
    // Each copy of the piece is 32 bytes, so the loop stops after 14 copies with 448 bytes of
    // text.
    std::string text;
    while (text.size() < 440) text += "{\\b1}word{\\b0} <i>and</i> more\\N";
    for (int i = 0; i < 19990; ++i) {
        // A cue starts every two seconds and ends 1.5 seconds later. As s is even, s % 60 is at
        // most 58 and the end's s % 60 + 1 never reaches 60, so no carry into the minutes is
        // needed. The last cue, i = 19989, starts at 39978 s, written 11:06:18.00.
        const int s = i * 2;
        char times[64];
        std::snprintf(times, sizeof times, "%d:%02d:%02d.00,%d:%02d:%02d.50", s / 3600, s / 60 % 60,
                      s % 60, s / 3600, s / 60 % 60, s % 60 + 1);
        script += "Dialogue: 0," + std::string(times) + ",Default,,0,0,0,," + text + "\n";
    }
    return script;
}

std::string WriteScript(const std::string& name, const std::string& bytes) {
    const std::string path = "/tmp/subburn-bench-" + std::to_string(getpid()) + "-" + name;
    // The stream is a temporary that closes at the end of this statement, so the bytes are flushed
    // before a caller opens the path.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string Utf16(const std::string& text) {
    // The byte order mark of little-endian UTF-16. Adding a zero byte after each input byte gives
    // the right code units for ASCII text only, which is what LargeScript produces.
    std::string bytes = "\xff\xfe";
    for (char c : text) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

template <typename Parser>
void LoadScript(benchmark::State& state, const std::string& bytes, const char* name) {
    const std::string path = WriteScript(name, bytes);
    // One parser serves all iterations, so every Load after the first runs on an object that has
    // already loaded the script.
    Parser parser;
    for (auto _ : state) {
        benchmark::DoNotOptimize(parser.Load(path.c_str()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.counters["events"] = static_cast<double>(parser.Events().size());
    std::remove(path.c_str());
}

void BM_LoadScript8Bit(benchmark::State& state) {
    LoadScript<xcAssParser>(state, LargeScript(), "large.ass");
}
BENCHMARK(BM_LoadScript8Bit)->Unit(benchmark::kMillisecond);

void BM_LoadScriptUtf16(benchmark::State& state) {
    LoadScript<xcAssParserU>(state, Utf16(LargeScript()), "large_u.ass");
}
BENCHMARK(BM_LoadScriptUtf16)->Unit(benchmark::kMillisecond);

// A 1 MB line of nothing but blocks: every removal is followed by a search
// that must not rescan what came before.
void BM_CleanLineOfBlocks(benchmark::State& state) {
    std::string line;
    while (line.size() < (1u << 20)) line += "{}{\\fe128}<>";
    // Built before the loop, so that only the cleaning is timed.
    const xcString text(line.c_str());
    for (auto _ : state) {
        benchmark::DoNotOptimize(CleanDialogueText(text, 128, false));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_CleanLineOfBlocks)->Unit(benchmark::kMillisecond);

void BM_LookupOverLargeScript(benchmark::State& state) {
    const std::string path = WriteScript("lookup.ass", LargeScript());
    xcAssParser parser;
    parser.Load(path.c_str());
    int64_t time = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(parser.GetText(time));
        // Steps of 40 up to 40000000 give a million lookups before the time wraps. In milliseconds
        // that is 25 fps, wrapping just after the last cue ends at 39979500.
        time = (time + 40) % 40000000;
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_LookupOverLargeScript)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
