// Plug-in instances on several threads at once, as a host that filters
// several streams in parallel runs them: each instance's frames must be
// exactly those it gives when it runs alone.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/arg_vector.h"
#include "support/plugin_frame.h"
#include "support/test_paths.h"

namespace {

constexpr int kWidth = 192;
constexpr int kHeight = 108;
constexpr int kFrames = 12;
constexpr int64_t kFrameStep = 250000;  // microseconds

struct InstanceSetup {
    const char* name;
    const char* file;  // under tests/fixtures
    AVPixelFormat format;
    // Each instance names the same options: the values are process-wide and
    // would otherwise depend on which instance was configured last.
    std::vector<std::string> style;
};

const InstanceSetup kInstances[] = {
    {"Latin SRT",
     "plugin/latin.srt",
     PIX_FMT_YUV420P,
     {"-fh", "9", "-lwidth", "1", "-fr", "255", "-fy", "100", "-fe", "0"}},
    {"CJK ASS",
     "plugin/cjk.ass",
     PIX_FMT_RGB24,
     {"-fh", "12", "-lwidth", "3", "-fr", "40", "-fy", "90", "-fe", "2"}},
    {"Hebrew UTF-16 SRT",
     "plugin/hebrew_utf16.srt",
     PIX_FMT_YUV420P,
     {"-fh", "11", "-lwidth", "2", "-fr", "200", "-fy", "104", "-fe", "1"}},
    {"mixed UTF-16 ASS",
     "plugin/mixed_utf16.ass",
     PIX_FMT_BGR24,
     {"-fh", "10", "-lwidth", "0", "-fr", "90", "-fy", "80", "-fe", "3"}},
};

using Frames = std::vector<std::vector<uint8_t>>;

// A gate that opens when every thread has reached it, so that the
// instances' Configure calls and frames overlap as much as they can.
class StartLine {
  public:
    explicit StartLine(int count) : waiting_(count) {}
    void ArriveAndWait() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (--waiting_ == 0) {
            open_.notify_all();
            return;
        }
        open_.wait(lock, [this] { return waiting_ == 0; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable open_;
    int waiting_;
};

Frames RunInstance(const InstanceSetup& setup, StartLine* start) {
    std::vector<std::string> options{"subburn",
                                     "-width",
                                     std::to_string(kWidth),
                                     "-height",
                                     std::to_string(kHeight),
                                     "-file",
                                     testpaths::Fixture(setup.file)};
    options.insert(options.end(), setup.style.begin(), setup.style.end());
    ArgVector args(std::move(options));
    const PluginLibrary& plugin = LoadedPlugin();
    if (start) start->ArriveAndWait();
    void* context = nullptr;
    plugin.configure(&context, args.argc(), args.argv());
    Frames frames;
    for (int i = 0; i < kFrames; ++i) {
        HostFrame frame(setup.format, kWidth, kHeight);
        plugin.process(context, frame.get(), setup.format, kWidth, kHeight, i * kFrameStep);
        frames.push_back(frame.Bytes());
    }
    plugin.release(context);
    return frames;
}

// The instances' configuration lines stay on stderr: capturing it would
// hide what ThreadSanitizer reports.
TEST(PluginThreads, InstancesOnFourThreadsDrawAsTheyDoAlone) {
    std::vector<Frames> alone;
    for (const InstanceSetup& setup : kInstances) alone.push_back(RunInstance(setup, nullptr));

    constexpr int kRounds = 3;
    constexpr int kCount = sizeof(kInstances) / sizeof(kInstances[0]);
    std::vector<std::vector<Frames>> together(kRounds, std::vector<Frames>(kCount));
    for (int round = 0; round < kRounds; ++round) {
        StartLine start(kCount);
        std::vector<std::thread> threads;
        for (int i = 0; i < kCount; ++i) {
            threads.emplace_back(
                [&, i] { together[round][i] = RunInstance(kInstances[i], &start); });
        }
        for (std::thread& thread : threads) thread.join();
    }

    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(kInstances[i].name);
        HostFrame untouched(kInstances[i].format, kWidth, kHeight);
        int drawn = 0;
        for (const std::vector<uint8_t>& frame : alone[i]) drawn += frame != untouched.Bytes();
        EXPECT_GT(drawn, kFrames / 2) << "most frames carry text";
        for (int round = 0; round < kRounds; ++round) {
            ASSERT_EQ(together[round][i].size(), alone[i].size());
            for (size_t frame = 0; frame < alone[i].size(); ++frame) {
                EXPECT_TRUE(together[round][i][frame] == alone[i][frame])
                    << "round " << round << ", frame " << frame;
            }
        }
    }
}

}  // namespace
