// Segment burns (--start, --duration): a video burnt in consecutive
// segments and joined with ffmpeg's concat demuxer is the whole burn, frame
// for frame; each segment holds exactly the frames of its span.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "support/test_paths.h"

namespace {

constexpr int kFrames = 150;              // 6 s at 25 fps
constexpr int64_t kAudioFrameUs = 21334;  // 1024 samples at 48 kHz

// The first cue runs across the cut at 1.3 s.
const char kCues[] =
    "1\n00:00:01,000 --> 00:00:01,800\nAcross the cut\n\n"
    "2\n00:00:03,000 --> 00:00:04,500\nSecond cue\n";

class SegmentTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new std::string(testpaths::MakeTempDir());
        // H.264 with a keyframe every 2 s and AAC audio, as cameras and
        // encoders commonly deliver.
        e2e::RunResult made = e2e::RunProgram({"ffmpeg",
                                               "-nostdin",
                                               "-v",
                                               "error",
                                               "-f",
                                               "lavfi",
                                               "-i",
                                               "testsrc2=size=320x240:rate=25",
                                               "-f",
                                               "lavfi",
                                               "-i",
                                               "sine=frequency=440:sample_rate=48000",
                                               "-t",
                                               "6",
                                               "-c:v",
                                               "libx264",
                                               "-g",
                                               "50",
                                               "-keyint_min",
                                               "50",
                                               "-sc_threshold",
                                               "0",
                                               "-pix_fmt",
                                               "yuv420p",
                                               "-c:a",
                                               "aac",
                                               "-shortest",
                                               Path("input.mp4")});
        ASSERT_EQ(made.status, 0) << made.err;
        e2e::WriteFile(Path("cues.srt"), kCues);
    }
    static void TearDownTestSuite() {
        for (const std::string& name : e2e::ListDirectory(*dir_))
            unlink((*dir_ + "/" + name).c_str());
        rmdir(dir_->c_str());
        delete dir_;
    }
    static std::string Path(const std::string& name) { return *dir_ + "/" + name; }
    static e2e::RunResult Burn(const std::string& output, const std::vector<std::string>& span) {
        std::vector<std::string> args = {
            "burn", Path("input.mp4"), Path("cues.srt"), output, "--encoder", "ffv1", "--quiet"};
        args.insert(args.end(), span.begin(), span.end());
        return e2e::RunHost(args);
    }
    static std::string* dir_;
};
std::string* SegmentTest::dir_ = nullptr;

TEST_F(SegmentTest, SegmentsJoinedByConcatAreTheWholeBurn) {
    std::string whole = Path("whole.mkv");
    e2e::RunResult run = Burn(whole, {});
    ASSERT_EQ(run.status, 0) << run.err;

    // Cuts between keyframes and between frames; the last runs to the end.
    const std::vector<std::vector<std::string>> spans = {{"--duration", "1.3"},
                                                         {"--start", "1.3", "--duration", "1.8"},
                                                         {"--start", "3.1", "--duration", "1.8"},
                                                         {"--start", "4.9"}};
    std::string list;
    for (size_t i = 0; i < spans.size(); ++i) {
        std::string segment = Path("segment" + std::to_string(i) + ".mkv");
        run = Burn(segment, spans[i]);
        ASSERT_EQ(run.status, 0) << run.err;
        list += "file '" + segment + "'\n";
    }
    e2e::WriteFile(Path("list.txt"), list);
    std::string joined = Path("joined.mkv");
    run = e2e::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-f", "concat", "-safe", "0", "-i",
                           Path("list.txt"), "-c", "copy", joined});
    ASSERT_EQ(run.status, 0) << run.err;

    e2e::Decoded expected = e2e::DecodeFile(whole);
    e2e::Decoded actual = e2e::DecodeFile(joined);
    ASSERT_EQ(expected.frames.size(), static_cast<size_t>(kFrames));
    ASSERT_EQ(actual.frames.size(), expected.frames.size());
    for (size_t i = 0; i < expected.frames.size(); ++i) {
        EXPECT_EQ(actual.frames[i].luma, expected.frames[i].luma) << "frame " << i;
        EXPECT_NEAR(actual.frames[i].timeUs, expected.frames[i].timeUs, 1000) << "frame " << i;
    }

    std::vector<e2e::PacketTime> audio = e2e::AudioPacketTimes(joined);
    std::vector<e2e::PacketTime> wholeAudio = e2e::AudioPacketTimes(whole);
    EXPECT_EQ(audio.size(), wholeAudio.size());
    for (size_t i = 1; i < audio.size(); ++i) {
        int64_t step = audio[i].ptsUs - audio[i - 1].ptsUs;
        EXPECT_GT(step, 0) << "audio packet " << i << " overlaps the one before";
        EXPECT_LE(step, 2 * kAudioFrameUs) << "a gap before audio packet " << i;
    }
}

struct SpanCase {
    std::vector<std::string> span;
    size_t frames;  // 25 fps: a frame every 40 ms
};

TEST_F(SegmentTest, EachSegmentHoldsTheFramesOfItsSpanFromTimeZero) {
    const SpanCase cases[] = {
        {{"--start", "2", "--duration", "1"}, 25},     // on a keyframe
        {{"--start", "2.01", "--duration", "1"}, 25},  // between frames
        {{"--start", "0:00:05.5"}, 12},                // clock time, to the end
        {{"--duration", "0.5"}, 13},
        {{"--start", "5.95", "--duration", "9"}, 1},  // past the end of the input
    };
    for (const SpanCase& c : cases) {
        SCOPED_TRACE(c.span[0] + " " + c.span[1]);
        std::string output = Path("span.mkv");
        e2e::RunResult run = Burn(output, c.span);
        ASSERT_EQ(run.status, 0) << run.err;
        e2e::Decoded decoded = e2e::DecodeFile(output);
        ASSERT_EQ(decoded.frames.size(), c.frames);
        // The output starts at 0: with the first frame, or with the audio
        // encoder's priming that the container puts before it.
        std::vector<e2e::PacketTime> audio = e2e::AudioPacketTimes(output);
        ASSERT_FALSE(audio.empty());
        EXPECT_EQ(std::min(decoded.frames[0].timeUs, audio.front().ptsUs), 0);
        EXPECT_LT(decoded.frames[0].timeUs, kAudioFrameUs);
        EXPECT_LT(audio.front().ptsUs, kAudioFrameUs);
    }
}

TEST_F(SegmentTest, SpansThatCannotBeBurntSayWhy) {
    struct Case {
        std::vector<std::string> span;
        int status;
        const char* message;
    } cases[] = {
        {{"--start", "7"}, 1, "no video frame"},
        {{"--start", "1", "--duration", "0"}, 2, "--duration"},
        {{"--start", "soon"}, 2, "'soon' is not a time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.span[1]);
        std::string output = Path("refused.mkv");
        e2e::RunResult run = Burn(output, c.span);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(e2e::Exists(output));
    }
}

}  // namespace
