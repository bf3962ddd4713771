// subburn burn end to end: real encoded clips, real subtitle files, the
// built host and plug-in; the output decoded and compared with the source.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "subtitle/cue_time_mapping.h"
#include "support/test_paths.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFrames = 50;  // 2 s at 25 fps
// The fixtures' cue runs from 0.6 s to 1.4 s: frames 15 to 34.
constexpr int kFirstCueFrame = 15;
constexpr int kLastCueFrame = 34;
constexpr int kTextBandTop = kHeight / 2;  // the default position is near the bottom

class BurnTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new std::string(testpaths::MakeTempDir());
        source_ = new std::string(*dir_ + "/source.mkv");
        e2e::MakeClip(*source_, kWidth, kHeight, kFrames, true);
        decodedSource_ = new e2e::Decoded(e2e::DecodeFile(*source_));
        // A file whose only cue lies past the clip's end gives the frames
        // as they look without subtitles.
        std::string plain = *dir_ + "/plain.mkv";
        e2e::RunResult run =
            e2e::RunHost({"burn", *source_, testpaths::Fixture("host/late_cue.srt"), plain,
                          "--encoder", "ffv1", "--quiet"});
        ASSERT_EQ(run.status, 0) << run.err;
        roundTrip_ = new e2e::Decoded(e2e::DecodeFile(plain));
    }
    static void TearDownTestSuite() {
        for (const std::string& name : e2e::ListDirectory(*dir_))
            unlink((*dir_ + "/" + name).c_str());
        rmdir(dir_->c_str());
        delete decodedSource_;
        delete roundTrip_;
        delete source_;
        delete dir_;
    }
    static std::string* dir_;
    static std::string* source_;
    static e2e::Decoded* decodedSource_;
    static e2e::Decoded* roundTrip_;
};
std::string* BurnTest::dir_ = nullptr;
std::string* BurnTest::source_ = nullptr;
e2e::Decoded* BurnTest::decodedSource_ = nullptr;
e2e::Decoded* BurnTest::roundTrip_ = nullptr;

bool InsideCue(int frame) { return frame >= kFirstCueFrame && frame <= kLastCueFrame; }
bool ClearOfCueEdges(int frame) {
    return frame < kFirstCueFrame - 1 || frame > kLastCueFrame + 1 || InsideCue(frame);
}

TEST_F(BurnTest, SubtitlesShowInsideTheirCueAndNowhereElse) {
    const char* fixtures[] = {"host/cue.srt", "host/cue.ass", "host/cue_utf16.srt"};
    const e2e::Decoded& source = *decodedSource_;
    ASSERT_EQ(source.frames.size(), static_cast<size_t>(kFrames));
    for (const char* fixture : fixtures) {
        SCOPED_TRACE(fixture);
        std::string output = *dir_ + "/burnt.mkv";
        e2e::RunResult run = e2e::RunHost({"burn", *source_, testpaths::Fixture(fixture), output,
                                           "--encoder", "ffv1", "--quiet"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "") << "--quiet prints nothing on success";
        e2e::Decoded burnt = e2e::DecodeFile(output);

        ASSERT_EQ(burnt.frames.size(), source.frames.size());
        ASSERT_EQ(burnt.audioCodecs, source.audioCodecs);
        EXPECT_EQ(burnt.audioPackets, source.audioPackets) << "audio is copied packet by packet";
        for (int i = 0; i < kFrames; ++i) {
            const e2e::DecodedFrame& plain = roundTrip_->frames[i];
            const e2e::DecodedFrame& after = burnt.frames[i];
            EXPECT_EQ(after.timeUs, source.frames[i].timeUs) << "frame " << i;
            if (!ClearOfCueEdges(i)) continue;
            e2e::Difference band = e2e::Compare(plain, after, kTextBandTop, kHeight, 40);
            e2e::Difference above = e2e::Compare(plain, after, 0, kTextBandTop, 0);
            EXPECT_EQ(above.count, 0) << "frame " << i << " changed above the text band";
            if (InsideCue(i)) {
                EXPECT_GT(band.count, 200) << "frame " << i << " shows no text";
            } else {
                e2e::Difference whole = e2e::Compare(plain, after, 0, kHeight, 0);
                EXPECT_EQ(whole.count, 0)
                    << "frame " << i << " outside the cue changed by up to " << whole.largest;
            }
        }
    }
}

// Decoding, the plug-in and encoding on threads of their own, with one or
// several plug-in instances taking turns, give the very frames (every sample
// of every plane) and audio packets of a burn done one step after another.
TEST_F(BurnTest, OverlappedStagesGiveTheFramesOfABurnInTurn) {
    // A rotated input: the frames are turned into a buffer the rotator
    // reuses, while earlier ones are still on their way to the encoder.
    std::string coded = *dir_ + "/coded.mp4";
    std::string rotated = *dir_ + "/rotated.mp4";
    ASSERT_EQ(std::system(("ffmpeg -loglevel error -i " + *source_ +
                           " -c:v libx264 -qp 0 -preset ultrafast -c:a copy -y " + coded)
                              .c_str()),
              0);
    ASSERT_EQ(std::system(("ffmpeg -loglevel error -i " + coded +
                           " -c copy -metadata:s:v rotate=90 -y " + rotated)
                              .c_str()),
              0);
    // A stream that changes size at 1 s: frames of the second part are
    // fitted into a buffer the fitter reuses.
    std::string joined = *dir_ + "/joined.ts";
    for (const char* size : {"320x240", "480x200"}) {
        std::string part = *dir_ + "/part" + size + ".ts";
        ASSERT_EQ(
            std::system(("ffmpeg -loglevel error -f lavfi -i testsrc2=size=" + std::string(size) +
                         ":rate=25:duration=1 -c:v libx264 -qp 0 -preset ultrafast -y " + part +
                         " && cat " + part + " >> " + joined)
                            .c_str()),
            0);
    }
    struct Case {
        std::string input;
        const char* subtitles;
    } cases[] = {
        {*source_, "host/cue.srt"},
        {*source_, "host/cue.ass"},
        // The second cue goes above the first, on screen when it came, and
        // stays there: also in the instances that never drew the two together.
        {*source_, "host/overlapping_cues.srt"},
        {rotated, "host/cue.srt"},
        {joined, "host/cue.srt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input + " " + c.subtitles);
        auto burn = [&](const std::string& threads) {
            std::string output = *dir_ + "/threads" + threads + ".mkv";
            e2e::RunResult run =
                e2e::RunHost({"burn", c.input, testpaths::Fixture(c.subtitles), output, "--encoder",
                              "ffv1", "--quiet", "--plugin-threads", threads});
            EXPECT_EQ(run.status, 0) << run.err;
            return e2e::DecodeFile(output);
        };
        e2e::Decoded inTurn = burn("1");
        ASSERT_GE(inTurn.frames.size(), static_cast<size_t>(kFrames));
        for (const char* threads : {"0", "2", "3"}) {
            SCOPED_TRACE(std::string("--plugin-threads ") + threads);
            e2e::Decoded overlapped = burn(threads);
            ASSERT_EQ(overlapped.frames.size(), inTurn.frames.size());
            EXPECT_EQ(overlapped.audioPackets, inTurn.audioPackets);
            for (size_t i = 0; i < inTurn.frames.size(); ++i) {
                EXPECT_EQ(overlapped.frames[i].timeUs, inTurn.frames[i].timeUs) << "frame " << i;
                EXPECT_EQ(overlapped.frames[i].crc, inTurn.frames[i].crc) << "frame " << i;
            }
        }
    }
}

// Muxed in the same order, an mp4 from libx264 (which gives the same bytes
// for the same frames) comes out byte for byte the same.
TEST_F(BurnTest, OverlappedStagesWriteTheBytesOfABurnInTurn) {
    // A whole burn, and a segment, whose audio the span filter holds back
    // and passes on with later packets.
    for (const std::vector<std::string>& span :
         {std::vector<std::string>{},
          std::vector<std::string>{"--start", "0.5", "--duration", "1"}}) {
        SCOPED_TRACE(::testing::PrintToString(span));
        auto burn = [&](const std::string& threads) {
            std::string output = *dir_ + "/threads" + threads + ".mp4";
            std::vector<std::string> args = {
                "burn",    *source_,           testpaths::Fixture("host/cue.srt"),
                output,    "--preset",         "ultrafast",
                "--quiet", "--plugin-threads", threads};
            args.insert(args.end(), span.begin(), span.end());
            e2e::RunResult run = e2e::RunHost(args);
            EXPECT_EQ(run.status, 0) << run.err;
            return e2e::ReadFile(output);
        };
        std::string inTurn = burn("1");
        ASSERT_FALSE(inTurn.empty());
        for (const char* threads : {"0", "3"}) EXPECT_TRUE(burn(threads) == inTurn) << threads;
    }
}

// Two cues that meet at the time of frame 25: each frame of the burn must
// look exactly as in the burn of the one cue on screen then, so the frame
// at the join shows the second cue alone, never both on top of each other.
TEST_F(BurnTest, CuesThatMeetNeverShareAFrame) {
    const int64_t joinMs = decodedSource_->frames[25].timeUs / 1000;
    ASSERT_EQ(decodedSource_->frames[25].timeUs % 1000, 0) << "the join falls on a frame";
    auto cue = [](int number, int64_t startMs, int64_t endMs, const char* text) {
        char timing[64];
        std::snprintf(timing, sizeof timing, "00:00:%02lld,%03lld --> 00:00:%02lld,%03lld",
                      static_cast<long long>(startMs / 1000),
                      static_cast<long long>(startMs % 1000), static_cast<long long>(endMs / 1000),
                      static_cast<long long>(endMs % 1000));
        return std::to_string(number) + "\n" + timing + "\n" + text + "\n\n";
    };
    const std::string first = cue(1, joinMs - 600, joinMs, "First cue");
    const std::string second = cue(2, joinMs, joinMs + 600, "Second cue");
    auto burn = [&](const std::string& name, const std::string& srt) {
        const std::string subtitles = *dir_ + "/" + name + ".srt";
        const std::string output = *dir_ + "/" + name + ".mkv";
        e2e::WriteFile(subtitles, srt);
        e2e::RunResult run =
            e2e::RunHost({"burn", *source_, subtitles, output, "--encoder", "ffv1", "--quiet"});
        EXPECT_EQ(run.status, 0) << run.err;
        return e2e::DecodeFile(output);
    };
    const e2e::Decoded joined = burn("joined", first + second);
    const e2e::Decoded firstAlone = burn("first", first);
    const e2e::Decoded secondAlone = burn("second", second);
    ASSERT_EQ(joined.frames.size(), static_cast<size_t>(kFrames));
    ASSERT_EQ(firstAlone.frames.size(), joined.frames.size());
    ASSERT_EQ(secondAlone.frames.size(), joined.frames.size());
    for (int i = 10; i < 40; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const e2e::Decoded& expected = i < 25 ? firstAlone : secondAlone;
        EXPECT_EQ(joined.frames[i].crc, expected.frames[i].crc);
        EXPECT_NE(joined.frames[i].crc, roundTrip_->frames[i].crc) << "a cue is on screen";
    }
}

// --shift and --fps-from/--fps-to burn each frame as the file with its
// times moved by hand burns.
TEST_F(BurnTest, TimingFixesShowCuesWhereMovedTimesWould) {
    struct Case {
        std::vector<std::string> options;
        int64_t shiftMs;
        const char* from;
        const char* to;
    } cases[] = {
        {{"--shift", "0.2"}, 200, nullptr, nullptr},
        {{"--fps-from", "25", "--fps-to", "50"}, 0, "25", "50"},
        {{"-shift", "-300", "-fpsfrom", "24", "-fpsto", "25"}, -300, "24", "25"},
    };
    auto burn = [&](const std::string& subtitles, const std::vector<std::string>& options) {
        const std::string output = *dir_ + "/timed.mkv";
        std::vector<std::string> args = {"burn",      *source_, subtitles, output,
                                         "--encoder", "ffv1",   "--quiet"};
        args.insert(args.end(), options.begin(), options.end());
        e2e::RunResult run = e2e::RunHost(args);
        EXPECT_EQ(run.status, 0) << run.err;
        return e2e::DecodeFile(output);
    };
    auto expectAlike = [&](const e2e::Decoded& fixed, const e2e::Decoded& byHand) {
        ASSERT_EQ(fixed.frames.size(), byHand.frames.size());
        int withText = 0;
        for (size_t i = 0; i < fixed.frames.size(); ++i) {
            EXPECT_EQ(fixed.frames[i].crc, byHand.frames[i].crc) << "frame " << i;
            withText += fixed.frames[i].crc != roundTrip_->frames[i].crc;
        }
        EXPECT_GT(withText, 0);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        const CueTimeMapping mapping = MakeCueTimeMapping(c.shiftMs, c.from, c.to);
        const std::string moved = *dir_ + "/moved.srt";
        char timing[64];
        const auto clock = [](int64_t ms) {
            char text[48];  // room for any two numbers, so that nothing is cut
            std::snprintf(text, sizeof text, "00:00:%02lld,%03lld",
                          static_cast<long long>(ms / 1000), static_cast<long long>(ms % 1000));
            return std::string(text);
        };
        std::snprintf(timing, sizeof timing, "%s --> %s", clock(mapping.MediaTime(600)).c_str(),
                      clock(mapping.MediaTime(1400)).c_str());
        e2e::WriteFile(moved, std::string("1\n") + timing + "\nBurnt-in text\non two lines\n");
        expectAlike(burn(testpaths::Fixture("host/cue.srt"), c.options), burn(moved, {}));
    }
    // ASS drawn with its own styles, by the styled renderer, is moved alike.
    const std::string movedAss = *dir_ + "/moved.ass";
    std::string script = e2e::ReadFile(testpaths::Fixture("host/cue.ass"));
    const size_t times = script.find("0:00:00.60,0:00:01.40");
    ASSERT_NE(times, std::string::npos);
    script.replace(times, 21, "0:00:00.80,0:00:01.60");
    e2e::WriteFile(movedAss, script);
    expectAlike(burn(testpaths::Fixture("host/cue.ass"), {"--shift", "0.2"}), burn(movedAss, {}));
}

}  // namespace
