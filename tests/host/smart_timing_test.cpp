// Smart burns with the timing options: the groups of pictures burnt are
// those whose frames show a cue once --shift, --fps-from/--fps-to and a
// segment's span have placed the cues on the video, so that a smart burn
// draws on exactly the frames a full burn draws on, and copies the rest.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "support/test_paths.h"

namespace {

constexpr int kRate = 25;  // a keyframe every second
constexpr int kWidth = 160;
constexpr int kHeight = 120;

// At 1.2 s, and at 7.85 s, which a file timed for 23.976 fps shows on 25 fps
// video at 8.19 s, in the group after its own.
const char kCues[] =
    "1\n00:00:01,200 --> 00:00:01,600\nShifted\n\n"
    "2\n00:00:07,850 --> 00:00:07,950\nRescaled\n";

bool Drawn(const e2e::DecodedFrame& frame, const e2e::DecodedFrame& source) {
    return e2e::Compare(frame, source, 0, kHeight, 64).count > 50;
}

class SmartTimingTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = testpaths::MakeTempDir();
        e2e::MakeGopClip(Path("clip.mp4"), 10);
        e2e::WriteFile(Path("cues.srt"), kCues);
    }
    static std::string Path(const std::string& name) { return dir_ + "/" + name; }
    static std::string dir_;
};
std::string SmartTimingTest::dir_;

TEST_F(SmartTimingTest, DrawsOnTheFramesAFullBurnDrawsOn) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int firstFrame;           // the source frame the output starts with
        int frames;               // in the output
        std::set<int> drawn;      // source frames that show a cue
        std::set<int> burntGops;  // groups that show one or that the span cuts
    };
    const auto frames = [](std::initializer_list<std::pair<int, int>> spans) {
        std::set<int> all;
        for (const auto& [first, last] : spans)
            for (int i = first; i <= last; ++i) all.insert(i);
        return all;
    };
    const Case cases[] = {
        // 6.2 s to 6.6 s.
        {"shift", {"--shift", "5"}, 0, 250, frames({{155, 164}}), {6}},
        // [1.252 s, 1.669 s) and [8.186 s, 8.290 s).
        {"fps",
         {"--fps-from", "25", "--fps-to", "23.976"},
         0,
         250,
         frames({{32, 41}, {205, 207}}),
         {1, 8}},
        // From 5.52 s (frame 138) to before 8.5 s, the first cue shifted into
        // it; the groups at 5 s and 8 s are cut by the span.
        {"segment",
         {"--start", "5.5", "--duration", "3", "--shift", "5"},
         138,
         75,
         frames({{155, 164}}),
         {5, 6, 8}},
    };
    const e2e::Decoded source = e2e::DecodeFile(Path("clip.mp4"));
    ASSERT_EQ(source.frames.size(), 250u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> full = {"burn",           Path("clip.mp4"), Path("cues.srt"),
                                         Path("full.mkv"), "--encoder",      "ffv1",
                                         "--quiet"};
        std::vector<std::string> smart = {
            "burn",    Path("clip.mp4"), Path("cues.srt"), Path("smart.mp4"),
            "--smart", "--quiet",        "--report",       Path("report.json")};
        full.insert(full.end(), c.options.begin(), c.options.end());
        smart.insert(smart.end(), c.options.begin(), c.options.end());
        e2e::RunResult run = e2e::RunHost(full);
        ASSERT_EQ(run.status, 0) << run.err;
        run = e2e::RunHost(smart);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(e2e::ReadFile(Path("report.json"))
                      .find("\"gops_reencoded\": " + std::to_string(c.burntGops.size()) + ","),
                  std::string::npos)
            << e2e::ReadFile(Path("report.json"));

        const e2e::Decoded burnt = e2e::DecodeFile(Path("full.mkv"));
        const e2e::Decoded spliced = e2e::DecodeFile(Path("smart.mp4"));
        ASSERT_EQ(burnt.frames.size(), static_cast<size_t>(c.frames));
        ASSERT_EQ(spliced.frames.size(), burnt.frames.size());
        for (int i = 0; i < c.frames; ++i) {
            const int at = c.firstFrame + i;
            SCOPED_TRACE("source frame " + std::to_string(at));
            const e2e::DecodedFrame& original = source.frames[static_cast<size_t>(at)];
            const bool shows = c.drawn.count(at) > 0;
            EXPECT_EQ(Drawn(burnt.frames[static_cast<size_t>(i)], original), shows);
            EXPECT_EQ(Drawn(spliced.frames[static_cast<size_t>(i)], original), shows);
            if (c.burntGops.count(at / kRate) == 0) {
                EXPECT_EQ(spliced.frames[static_cast<size_t>(i)].crc, original.crc);
            }
        }
    }
}

}  // namespace
