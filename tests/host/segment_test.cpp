// Segment burns (--start, --duration): a video burnt in consecutive
// segments and joined with ffmpeg's concat demuxer is the whole burn, frame
// for frame; each segment holds exactly the frames of its span.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "support/test_paths.h"

namespace {

constexpr int kFrames = 250;              // 10 s at 25 fps
constexpr int64_t kAudioFrameUs = 21334;  // 1024 samples at 48 kHz

// Cues that run across the cuts at 1.3 s and 5.1 s.
const char kCues[] =
    "1\n00:00:01,000 --> 00:00:01,800\nAcross the first cut\n\n"
    "2\n00:00:04,500 --> 00:00:06,000\nAcross the second cut\n";

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

class SegmentTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new std::string(testpaths::MakeTempDir());
        // H.264 with a keyframe every 2 s and AAC audio, as cameras and
        // encoders commonly deliver, in MP4 and in MPEG-TS (which starts at
        // 1.4 s and has no index to seek by).
        std::vector<std::string> encode = Words(
            "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=160x120:rate=25 -f lavfi -i "
            "sine=frequency=440:sample_rate=48000 -t 10 -c:v libx264 -g 50 -keyint_min 50 "
            "-sc_threshold 0 -pix_fmt yuv420p -c:a aac -shortest");
        encode.push_back(Path("input.mp4"));
        e2e::RunResult made = e2e::RunProgram(encode);
        ASSERT_EQ(made.status, 0) << made.err;
        made = e2e::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", Path("input.mp4"), "-c",
                                "copy", Path("input.ts")});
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
    static e2e::RunResult Burn(const std::string& output, const std::vector<std::string>& span,
                               const std::string& input = "input.mp4") {
        std::vector<std::string> args = {"burn",      Path(input), Path("cues.srt"), output,
                                         "--encoder", "ffv1",      "--quiet"};
        args.insert(args.end(), span.begin(), span.end());
        return e2e::RunHost(args);
    }
    static std::string* dir_;
};
std::string* SegmentTest::dir_ = nullptr;

TEST_F(SegmentTest, SegmentsJoinedByConcatAreTheWholeBurn) {
    // Cuts between keyframes and between frames, after seeks past the first
    // keyframes; the last segment runs to the end.
    const std::vector<std::vector<std::string>> spans = {{"--duration", "1.3"},
                                                         {"--start", "1.3", "--duration", "3.8"},
                                                         {"--start", "5.1", "--duration", "2.8"},
                                                         {"--start", "7.9"}};
    for (const char* input : {"input.mp4", "input.ts"}) {
        SCOPED_TRACE(input);
        std::string whole = Path("whole.mkv");
        e2e::RunResult run = Burn(whole, {}, input);
        ASSERT_EQ(run.status, 0) << run.err;
        std::string list;
        for (size_t i = 0; i < spans.size(); ++i) {
            std::string segment = Path("segment" + std::to_string(i) + ".mkv");
            run = Burn(segment, spans[i], input);
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "") << "the frames before the keyframe were decoded";
            list += "file '" + segment + "'\n";
        }
        e2e::WriteFile(Path("list.txt"), list);
        std::string joined = Path("joined.mkv");
        run = e2e::RunProgram({"ffmpeg", "-nostdin", "-y", "-v", "error", "-f", "concat", "-safe",
                               "0", "-i", Path("list.txt"), "-c", "copy", joined});
        ASSERT_EQ(run.status, 0) << run.err;

        // Frame times count from each file's start, which for the whole burn
        // of the transport stream is its 1.4 s.
        e2e::Decoded expected = e2e::DecodeFile(whole);
        e2e::Decoded actual = e2e::DecodeFile(joined);
        ASSERT_EQ(expected.frames.size(), static_cast<size_t>(kFrames));
        ASSERT_EQ(actual.frames.size(), expected.frames.size());
        for (size_t i = 0; i < expected.frames.size(); ++i) {
            EXPECT_EQ(actual.frames[i].luma, expected.frames[i].luma) << "frame " << i;
            EXPECT_NEAR(actual.frames[i].timeUs, expected.frames[i].timeUs, 1000) << "frame " << i;
        }

        std::vector<e2e::PacketTime> audio = e2e::AudioPacketTimes(joined);
        EXPECT_EQ(audio.size(), e2e::AudioPacketTimes(whole).size());
        for (size_t i = 1; i < audio.size(); ++i) {
            int64_t step = audio[i].ptsUs - audio[i - 1].ptsUs;
            EXPECT_GT(step, 0) << "audio packet " << i << " overlaps the one before";
            EXPECT_LE(step, 2 * kAudioFrameUs) << "a gap before audio packet " << i;
        }
    }
}

TEST_F(SegmentTest, StyledDialogueStandsWhereTheWholeBurnPutIt) {
    // The second line came above the first at 0.8 s and stays there after
    // the first has gone at 2 s: a segment from 2.4 s draws it there too.
    const std::string script = testpaths::Fixture("host/stacked_dialogue.ass");
    const std::vector<std::string> common = {"--encoder", "ffv1", "--quiet", "--no-audio"};
    std::vector<std::string> whole = {"burn", Path("input.mp4"), script, Path("styled-whole.mkv")};
    whole.insert(whole.end(), common.begin(), common.end());
    std::vector<std::string> segment = {
        "burn", Path("input.mp4"), script, Path("styled-part.mkv"), "--start",
        "2.4",  "--duration",      "0.8"};
    segment.insert(segment.end(), common.begin(), common.end());
    for (const auto& args : {whole, segment}) {
        const e2e::RunResult run = e2e::RunHost(args);
        ASSERT_EQ(run.status, 0) << run.err;
    }
    const e2e::Decoded expected = e2e::DecodeFile(Path("styled-whole.mkv"));
    const e2e::Decoded actual = e2e::DecodeFile(Path("styled-part.mkv"));
    ASSERT_EQ(actual.frames.size(), 20u);
    for (size_t i = 0; i < actual.frames.size(); ++i)
        EXPECT_EQ(actual.frames[i].luma, expected.frames.at(60 + i).luma) << "frame " << 60 + i;
}

struct SpanCase {
    std::vector<std::string> span;
    size_t frames;  // 25 fps: a frame every 40 ms
};

TEST_F(SegmentTest, EachSegmentHoldsTheFramesOfItsSpanFromTimeZero) {
    const SpanCase cases[] = {
        {{"--start", "2", "--duration", "1"}, 25},     // on a keyframe
        {{"--start", "2.01", "--duration", "1"}, 25},  // between frames
        {{"--start", "0:00:09.5"}, 12},                // clock time, to the end
        {{"--duration", "0.5"}, 13},
        {{"--start", "9.95", "--duration", "9"}, 1},  // past the end of the input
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
        {{"--start", "11"}, 1, "no video frame"},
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
