// The plug-in under memory exhaustion, driven as a C host drives it: every
// allocation of a whole run (Configure, the frames, Release) fails in turn.
// Nothing may be thrown out of the three functions, the host lives, every
// frame is either as it came, as it is without subtitles, or as a run
// without failures draws it, and (in the sanitizer build) nothing leaks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include "plugin/failing_new.h"
#include "support/arg_vector.h"
#include "support/plugin_frame.h"
#include "support/test_paths.h"

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 48;
// In the first cue twice (the second frame draws nothing new), in the gap,
// in the second cue.
constexpr int64_t kFrameTimes[] = {500000, 600000, 1500000, 2500000};

using Frames = std::vector<std::vector<uint8_t>>;

struct RunResult {
    Frames frames;
    bool escaped = false;  // an exception left one of the three functions
    long allocations = 0;
};

struct Scenario {
    const char* name;
    std::string file;
    AVPixelFormat format;
};

// Empty `file`: no subtitles.
std::vector<std::string> Options(const std::string& file) {
    std::vector<std::string> options{"subburn",
                                     "-width",
                                     std::to_string(kWidth),
                                     "-height",
                                     std::to_string(kHeight),
                                     "-fy",
                                     "44",
                                     "-fh",
                                     "10",
                                     "-fn",
                                     "DejaVu Sans"};
    // The option values outlive an instance: an empty path loads nothing.
    options.push_back("-file");
    options.push_back(file);
    return options;
}

// One instance from Configure to Release, with the failAt-th allocation
// failing (0: none).
RunResult RunInstance(const Scenario& scenario, const std::string& file, long failAt) {
    const PluginLibrary& plugin = LoadedPlugin();
    ArgVector args(Options(file));
    RunResult result;
    void* context = nullptr;
    failingnew::Reset(failAt);
    testing::internal::CaptureStderr();
    try {
        const failingnew::Counting counting;
        plugin.configure(&context, args.argc(), args.argv());
    } catch (...) {
        result.escaped = true;
    }
    testing::internal::GetCapturedStderr();
    for (int64_t time : kFrameTimes) {
        HostFrame frame(scenario.format, kWidth, kHeight);
        try {
            const failingnew::Counting counting;
            plugin.process(context, frame.get(), scenario.format, kWidth, kHeight, time);
        } catch (...) {
            result.escaped = true;
        }
        result.frames.push_back(frame.Bytes());
    }
    try {
        const failingnew::Counting counting;
        plugin.release(context);
    } catch (...) {
        result.escaped = true;
    }
    result.allocations = failingnew::Count();
    return result;
}

TEST(AllocationFailure, EveryAllocationOfARunMayFail) {
    const Scenario scenarios[] = {
        {"SRT into yuv420p", testpaths::Fixture("hook/two_cues.srt"), PIX_FMT_YUV420P},
        {"UTF-16 SRT into rgb24", testpaths::Fixture("hook/two_cues_utf16.srt"), PIX_FMT_RGB24},
        {"ASS into bgr24", testpaths::Fixture("plugin/two_events.ass"), PIX_FMT_BGR24},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        const RunResult normal = RunInstance(scenario, scenario.file, 0);
        ASSERT_FALSE(normal.escaped);
        const RunResult plain = RunInstance(scenario, "", 0);
        HostFrame untouched(scenario.format, kWidth, kHeight);
        const std::vector<uint8_t> input = untouched.Bytes();
        ASSERT_NE(normal.frames[1], plain.frames[1]) << "the cue is drawn";
        ASSERT_GT(normal.allocations, 0);

        int reported = 0;
        for (long failAt = 1; failAt <= normal.allocations; ++failAt) {
            const RunResult run = RunInstance(scenario, scenario.file, failAt);
            EXPECT_FALSE(run.escaped) << "failing allocation " << failAt;
            for (size_t i = 0; i < run.frames.size() && reported < 5; ++i) {
                const std::vector<uint8_t>& frame = run.frames[i];
                if (frame == input || frame == plain.frames[i] || frame == normal.frames[i]) {
                    continue;
                }
                ADD_FAILURE() << "failing allocation " << failAt << " of " << normal.allocations
                              << ": frame " << i << " is damaged";
                ++reported;
            }
        }
#ifdef __SANITIZE_ADDRESS__
        // Names the scenario; the check at exit would not.
        EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "memory left behind";
#endif
    }
}

TEST(AllocationFailure, ConfigureWithoutAPlaceForTheInstanceKeepsNothing) {
    ArgVector args(Options(testpaths::Fixture("hook/two_cues.srt")));
    // Loading the library (and the libraries it needs) is no part of
    // Configure's count.
    const PluginLibrary& plugin = LoadedPlugin();
    failingnew::Reset(0);
    testing::internal::CaptureStderr();
    int result = -1;
    {
        const failingnew::Counting counting;
        result = plugin.configure(nullptr, args.argc(), args.argv());
    }
    EXPECT_EQ(result, 0);
    const long allocations = failingnew::Count();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Called with argc=" + std::to_string(args.argc()) + "\n");
    // No instance, subtitle file or font: the option copies (-file, -fn)
    // and their list are all it allocates.
    EXPECT_LT(allocations, 10);
}

}  // namespace
