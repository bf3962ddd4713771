// Burning a bitmap (PGS) track against burning an SRT file of the same
// cues: Process over every frame of a 25 fps run of 40 two-second cues, as
// a host calls it, at 1080p (the PGS canvas's size) and at 720p (each
// image scaled once, when it comes on). Then the cost of reading each: the
// SRT parse, the PGS decode.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bitmap/image_timeline.h"
#include "hook/bitmap_overlay.h"
#include "hook/hook.h"
#include "hook/hook_context.h"
#include "hook/options.h"
#include "render/yuv_frame.h"      // tests/render
#include "support/bitmap_track.h"  // tests/support
#include "support/pgs_writer.h"    // tests/support

namespace {

constexpr int kCues = 40;
constexpr int64_t kCueMs = 2000, kCueEveryMs = 2500, kFrameMs = 40;
// 40 * 2500 / 40 = 2500 frames, or 100 seconds of video.
constexpr int64_t kFrames = kCues * kCueEveryMs / kFrameMs;

std::string TempPath(const std::string& name) {
    // The directory is made on the first call and kept for the life of the process, so both cue
    // files land in it. mkdtemp writes the final name over the X's, which is why the pattern is a
    // writable array.
    static const std::string dir = [] {
        char pattern[] = "/tmp/subburn-bench-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    return dir + "/" + name;
}

// SRT time stamp; the start of the last cue, 97500 ms, comes out as 00:01:37,500.
std::string Time(int64_t ms) {
    char text[32];
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d,%03d", static_cast<int>(ms / 3600000),
                  static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60),
                  static_cast<int>(ms % 1000));
    return text;
}

const std::string& SrtFile() {
    static const std::string path = [] {
        const std::string file = TempPath("cues.srt");
        // Local to the lambda, so the file is flushed and closed before the path is first handed
        // out.
        std::ofstream out(file);
        // Cue i runs from i * 2500 ms for 2000 ms, which leaves a gap of 500 ms before the next
        // one. The two texts alternate, so neighbouring cues always differ.
        for (int i = 0; i < kCues; ++i) {
            out << i + 1 << "\n"
                << Time(i * kCueEveryMs) << " --> " << Time(i * kCueEveryMs + kCueMs) << "\n"
                << (i % 2 ? "Pack my box with five dozen\nliquor jugs, said the fox"
                          : "The quick brown fox jumps\nover the lazy dog")
                << "\n\n";
        }
        return file;
    }();
    return path;
}

// Two lines of text-like strokes, about the size of the SRT's two lines at
// 1080p: white strokes with a black edge on transparent.
pgs::Object TextLikeObject(int seed) {
    pgs::Object object = pgs::Filled(460, 880, 1000, 130, 0);
    for (int y = 0; y < object.height; ++y) {
        // Rows 0 to 9 and 65 to 74 stay at index 0, which leaves two bands of 55 rows in the 130.
        if (y % 65 < 10) continue;  // the space between lines
        for (int x = 0; x < object.width; ++x) {
            // The strokes repeat every 24 pixels: 4 of edge, 6 of white, 14 left transparent. y /
            // 3 slants them by a pixel every three rows, and the seed shifts them by 7 pixels per
            // cue so that successive cues are different images. For seed 0 at row 30, x = 0 has
            // phase 10 and stays clear, while x = 14 has phase 0 and starts an edge.
            const int phase = (x + seed * 7 + y / 3) % 24;
            uint8_t& index = object.indices[static_cast<size_t>(y) * object.width + x];
            index = phase < 4 ? 2 : phase < 10 ? 1 : 0;
        }
    }
    return object;
}

const std::string& PgsFile() {
    static const std::string path = [] {
        std::vector<pgs::DisplaySet> sets;
        for (int i = 0; i < kCues; ++i) {
            pgs::DisplaySet show;
            show.ms = i * kCueEveryMs;
            // Index 1 is the white of the strokes and 2 their black edge; index 0, the background,
            // gets no entry.
            show.palette = {{1, 235, 128, 128, 255}, {2, 16, 128, 128, 255}};
            show.objects = {TextLikeObject(i)};
            // A set without objects takes the image off after two seconds; otherwise it would stay
            // until the next cue's set.
            pgs::DisplaySet clear;
            clear.ms = i * kCueEveryMs + kCueMs;
            sets.push_back(show);
            sets.push_back(clear);
        }
        const std::string file = TempPath("cues.sup");
        pgs::WriteSup(file, sets);
        return file;
    }();
    return path;
}

const ImageTimeline& PgsTimeline() {
    // Decoded once and kept until the process ends, so the pointer given to SetUpBitmapOverlay
    // outlives every Instance.
    static const ImageTimeline timeline(bitmaptest::ReadTrack(PgsFile()).sets);
    return timeline;
}

struct Instance {
    explicit Instance(std::vector<std::string> options) {
        options.insert(options.begin(), "subburn");
        std::vector<char*> argv;
        // The pointers lead into the strings of the by-value parameter, so they hold only until
        // the constructor returns. The program name has to be inserted before this loop, since an
        // insertion moves the strings.
        for (std::string& option : options) argv.push_back(option.data());
        HookConfigure(&context, static_cast<int>(argv.size()), argv.data());
    }
    ~Instance() { HookRelease(context); }
    void* context = nullptr;
};

// The font height is a twentieth of the frame and the text position 92 % of the way down, rounded
// down: 54 and 993 at 1080 lines, 36 and 662 at 720.
std::vector<std::string> LookFor(int width, int height) {
    return {"-width", std::to_string(width),       "-height", std::to_string(height),
            "-fh",    std::to_string(height / 20), "-fy",     std::to_string(height * 92 / 100)};
}

// Every frame of the run in turn, one per iteration.
void BurnFrames(benchmark::State& bench, void* context, int width, int height) {
    // One frame takes all the burns and is not repainted in between, so the loop times no
    // refilling of the picture.
    rendertest::YuvFrame frame(width, height, 90);
    AVPicture picture{};
    for (int i = 0; i < 3; ++i) {
        picture.data[i] = frame.planes[i];
        // The luma plane has its own line size; both chroma planes share the second.
        picture.linesize[i] = frame.lineSizes[i == 0 ? 0 : 1];
    }
    int64_t index = 0;
    for (auto _ : bench) {
        // The time stamp is in microseconds and wraps after the run: frame 2499 is at 99960000,
        // and the next would be at 0 again.
        HookProcess(context, &picture, PIX_FMT_YUV420P, width, height,
                    (index++ % kFrames) * kFrameMs * 1000);
        benchmark::ClobberMemory();
    }
}

void BM_BurnSrtFile(benchmark::State& bench) {
    const int width = static_cast<int>(bench.range(0)), height = static_cast<int>(bench.range(1));
    std::vector<std::string> options = LookFor(width, height);
    options.insert(options.end(), {"-file", SrtFile()});
    // Configured before the timed loop, so reading the file does not count towards the frames.
    Instance instance(options);
    BurnFrames(bench, instance.context, width, height);
}

void BM_BurnPgsTrack(benchmark::State& bench) {
    const int width = static_cast<int>(bench.range(0)), height = static_cast<int>(bench.range(1));
    Instance instance(LookFor(width, height));
    // The instance is configured without -file, and the overlay is attached to its context before
    // the first frame is processed.
    SetUpBitmapOverlay(static_cast<HookContext*>(instance.context), &PgsTimeline(), false,
                       PluginOptionValues());
    BurnFrames(bench, instance.context, width, height);
}

void BM_ReadSrtFile(benchmark::State& bench) {
    for (auto _ : bench) {
        std::vector<std::string> options = LookFor(1920, 1080);
        options.insert(options.end(), {"-file", SrtFile()});
        // Built and released within each iteration, so the time covers configuring and releasing
        // the instance as well as the parse.
        Instance instance(options);
        benchmark::DoNotOptimize(instance.context);
    }
}

void BM_ReadPgsTrack(benchmark::State& bench) {
    for (auto _ : bench) {
        // Goes past the cached PgsTimeline so that every iteration reads and decodes the file
        // again.
        ImageTimeline timeline(bitmaptest::ReadTrack(PgsFile()).sets);
        benchmark::DoNotOptimize(timeline.Count());
    }
}

// One image set placed on a frame: the work a new image costs once.
void BM_PlacePgsSet(benchmark::State& bench) {
    const int width = static_cast<int>(bench.range(0)), height = static_cast<int>(bench.range(1));
    const ImageSet& set = PgsTimeline().Set(0);
    for (auto _ : bench) benchmark::DoNotOptimize(PlaceOnFrame(set, width, height, {}));
}

}  // namespace

BENCHMARK(BM_PlacePgsSet)->Args({1920, 1080})->Args({1280, 720})->Unit(benchmark::kMicrosecond);
// The fixed count makes a run exactly one pass over the 2500 frames. The mean then holds the few
// costly frames, where a cue comes on, in their true proportion.
BENCHMARK(BM_BurnSrtFile)->Args({1920, 1080})->Args({1280, 720})->Iterations(kFrames);
BENCHMARK(BM_BurnPgsTrack)->Args({1920, 1080})->Args({1280, 720})->Iterations(kFrames);
BENCHMARK(BM_ReadSrtFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPgsTrack)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
