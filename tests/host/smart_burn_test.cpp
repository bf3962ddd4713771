// Smart burns (--smart): the groups of pictures that show no cue are the
// source's own packets, the others are burnt and encoded again, and the
// whole decodes cleanly, frame for frame at the source's times.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "support/test_paths.h"

namespace {

constexpr int kFrames = 150;  // 6 s at 25 fps, a keyframe every second
constexpr int kWidth = 160;
constexpr int kHeight = 120;

// One cue inside the second group of pictures, one across the fourth and
// fifth: groups 0, 2 and 5 show nothing.
const char kCues[] =
    "1\n00:00:01,200 --> 00:00:01,600\nInside\n\n"
    "2\n00:00:03,800 --> 00:00:04,300\nAcross a cut\n";

bool Copied(size_t frame) { return frame < 25 || (frame >= 50 && frame < 75) || frame >= 125; }
bool ShowsCue(size_t frame) { return (frame >= 30 && frame < 40) || (frame >= 95 && frame <= 107); }

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

class SmartBurnTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new std::string(testpaths::MakeTempDir());
        // H.264 with a B-frame pyramid and AAC audio; HEVC with closed
        // groups of pictures, at a level whose bit rate the runs' higher
        // quality fits (at the lowest level x265 would choose, the runs
        // would be starved to keep it).
        const std::string clip =
            "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=160x120:rate=25 -t 6 ";
        Make(clip +
                 "-f lavfi -i sine=frequency=440:sample_rate=48000 -t 6 -c:v libx264 -g 25 "
                 "-keyint_min 25 -sc_threshold 0 -bf 3 -x264-params b-pyramid=normal "
                 "-pix_fmt yuv420p -c:a aac -shortest",
             "h264.mp4");
        Make(clip +
                 "-c:v libx265 -pix_fmt yuv420p -x265-params "
                 "keyint=25:min-keyint=25:scenecut=0:open-gop=0:level-idc=3:log-level=error",
             "hevc.mkv");
        // Open groups of pictures: HEVC CRA pictures with leading pictures
        // (x265's default), and H.264 I pictures that are not IDR ones,
        // with an IDR picture at 3 s.
        Make(clip +
                 "-c:v libx265 -pix_fmt yuv420p -x265-params "
                 "keyint=25:min-keyint=25:scenecut=0:level-idc=3:log-level=error",
             "hevc-open.mkv");
        Make(clip +
                 "-c:v libx264 -g 25 -keyint_min 25 -sc_threshold 0 -bf 3 -x264-params open-gop=1 "
                 "-force_key_frames 3 -forced-idr 1 -pix_fmt yuv420p",
             "h264-open.mp4");
        e2e::WriteFile(Path("cues.srt"), kCues);
        e2e::WriteFile(Path("one.srt"), "1\n00:00:01,200 --> 00:00:01,600\nInside\n");
    }
    static void TearDownTestSuite() {
        for (const std::string& name : e2e::ListDirectory(*dir_))
            unlink((*dir_ + "/" + name).c_str());
        rmdir(dir_->c_str());
        delete dir_;
    }
    static void Make(const std::string& command, const std::string& name) {
        std::vector<std::string> argv = Words(command);
        argv.push_back(Path(name));
        e2e::RunResult made = e2e::RunProgram(argv);
        ASSERT_EQ(made.status, 0) << made.err;
    }
    static std::string Path(const std::string& name) { return *dir_ + "/" + name; }
    static e2e::RunResult Burn(const std::string& input, const std::string& output,
                               const std::vector<std::string>& more,
                               const std::string& subtitles = "cues.srt") {
        std::vector<std::string> args = {"burn", Path(input), Path(subtitles), Path(output)};
        args.insert(args.end(), more.begin(), more.end());
        return e2e::RunHost(args);
    }
    // ffmpeg decodes the file, stopping at any error, and says nothing.
    static void ExpectCleanDecode(const std::string& path) {
        e2e::RunResult decoded = e2e::RunProgram(
            {"ffmpeg", "-nostdin", "-v", "error", "-xerror", "-i", path, "-f", "null", "-"});
        EXPECT_EQ(decoded.status, 0) << path;
        EXPECT_EQ(decoded.err, "") << path;
    }
    static std::string* dir_;
};
std::string* SmartBurnTest::dir_ = nullptr;

TEST_F(SmartBurnTest, CopiesWhatShowsNoCueAndBurnsTheRest) {
    struct Case {
        const char* input;
        const char* output;
        // Naming the source's own encoding keeps it smart; for HEVC, it
        // also makes the full burn as slow as the runs' encoder, so that
        // half the frames encoded again still pay.
        std::vector<std::string> more;
    };
    const Case cases[] = {{"h264.mp4", "out.mp4", {}},
                          {"h264.mp4", "out.mkv", {"--encoder", "libx264", "--pix-fmt", "yuv420p"}},
                          {"h264.mp4", "out.ts", {}},
                          {"hevc.mkv", "hevc-out.mkv", {"--encoder", "libx265"}},
                          {"hevc.mkv", "hevc-out.mp4", {"--encoder", "libx265"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " -> " + c.output);
        const std::string full = std::string("full-") + c.input + ".mkv";
        e2e::RunResult run = Burn(c.input, full, {"--encoder", "ffv1", "--quiet"});
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> smartArgs = {"--smart", "--quiet", "--report",
                                              Path("report.json")};
        smartArgs.insert(smartArgs.end(), c.more.begin(), c.more.end());
        run = Burn(c.input, c.output, smartArgs);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        ExpectCleanDecode(Path(c.output));
        const std::string report = e2e::ReadFile(Path("report.json"));
        EXPECT_NE(report.find("\"smart\": {\"gops_copied\": 3, \"gops_reencoded\": 3, "
                              "\"reencoded_share\": 0.500, \"scan_seconds\": "),
                  std::string::npos)
            << report;
        for (const char* part : {"\"copy_seconds\": ", "\"encode_seconds\": "})
            EXPECT_NE(report.find(part), std::string::npos) << report;

        // Every keyframe of the source is one of the output's, runs included.
        const std::vector<int64_t> sourceKeys = e2e::KeyframeTimesUs(Path(c.input));
        const std::vector<int64_t> smartKeys = e2e::KeyframeTimesUs(Path(c.output));
        ASSERT_FALSE(smartKeys.empty());
        for (const int64_t key : sourceKeys)
            EXPECT_TRUE(std::binary_search(smartKeys.begin(), smartKeys.end(),
                                           key - sourceKeys[0] + smartKeys[0]))
                << "the keyframe at " << key << " us";

        const e2e::Decoded source = e2e::DecodeFile(Path(c.input));
        const e2e::Decoded burnt = e2e::DecodeFile(Path(full));
        const e2e::Decoded smart = e2e::DecodeFile(Path(c.output));
        ASSERT_EQ(source.frames.size(), static_cast<size_t>(kFrames));
        ASSERT_EQ(smart.frames.size(), source.frames.size());
        EXPECT_EQ(smart.audioPackets, burnt.audioPackets);
        for (size_t i = 0; i < smart.frames.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            const e2e::DecodedFrame& frame = smart.frames[i];
            EXPECT_EQ(frame.timeUs - smart.frames[0].timeUs,
                      source.frames[i].timeUs - source.frames[0].timeUs);
            if (Copied(i)) {
                EXPECT_EQ(frame.crc, source.frames[i].crc);
            }
            if (!ShowsCue(i)) continue;
            // Drawn as the full burn draws it, up to the encoder's loss.
            EXPECT_GT(e2e::Compare(frame, source.frames[i], 0, kHeight, 64).count, 50);
            EXPECT_LT(e2e::Compare(frame, burnt.frames[i], 0, kHeight, 48).count,
                      kWidth * kHeight / 200);
        }
    }
}

TEST_F(SmartBurnTest, WhatDoesNotQualifyIsBurntInFull) {
    e2e::MakeClip(Path("ffv1.mkv"), kWidth, kHeight, 50, false);
    const std::string source = e2e::ReadFile(Path("h264.mp4"));
    struct Case {
        const char* input;
        std::vector<std::string> more;
        const char* why;
    };
    const Case cases[] = {
        {"ffv1.mkv", {}, "its video is ffv1, not H.264 or HEVC"},
        {"h264.mp4", {"--encoder", "libx265"}, "--encoder libx265 is not the source's"},
        {"hevc.mkv", {"--pix-fmt", "yuv420p10le"}, "--pix-fmt yuv420p10le is not the source's"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<std::string> args = {"--smart"};
        args.insert(args.end(), c.more.begin(), c.more.end());
        e2e::RunResult run = Burn(c.input, "fallback.mkv", args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("burnt in full, not smart"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
        ExpectCleanDecode(Path("fallback.mkv"));
    }
}

TEST_F(SmartBurnTest, AnEditListsHiddenLeadInIsLeftOutAndTheRestCopied) {
    // Cut with -c copy at 1.3 s: the cut starts at the keyframe at 1 s, and
    // an edit list hides its first 8 frames. The 117 frames shown fall into
    // groups from 0, 0.7, 1.7, 2.7 and 3.7 s; the cue shows in the fourth.
    ASSERT_EQ(e2e::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-ss", "1.3", "-i",
                               Path("h264.mp4"), "-c", "copy", "-y", Path("edited.mp4")})
                  .status,
              0);
    e2e::WriteFile(Path("late.srt"), "1\n00:00:03,000 --> 00:00:03,300\nLate\n");
    e2e::RunResult run =
        Burn("edited.mp4", "edited-full.mkv", {"--encoder", "ffv1", "--quiet"}, "late.srt");
    ASSERT_EQ(run.status, 0) << run.err;
    run = Burn("edited.mp4", "edited-smart.mp4", {"--smart", "--report", Path("edited.json")},
               "late.srt");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("burnt in full"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("hides 8 frames at its start: its first group of pictures is encoded "
                           "again from its first shown frame"),
              std::string::npos)
        << run.err;
    EXPECT_NE(e2e::ReadFile(Path("edited.json"))
                  .find("\"smart\": {\"gops_copied\": 3, \"gops_reencoded\": 2, "
                        "\"reencoded_share\": 0.359"),
              std::string::npos);
    ExpectCleanDecode(Path("edited-smart.mp4"));

    const e2e::Decoded source = e2e::DecodeFile(Path("edited.mp4"));
    const e2e::Decoded burnt = e2e::DecodeFile(Path("edited-full.mkv"));
    const e2e::Decoded smart = e2e::DecodeFile(Path("edited-smart.mp4"));
    ASSERT_EQ(source.frames.size(), 117u);
    ASSERT_EQ(burnt.frames.size(), source.frames.size());
    ASSERT_EQ(smart.frames.size(), source.frames.size());
    EXPECT_EQ(smart.frames[0].timeUs, source.frames[0].timeUs);
    for (size_t i = 0; i < smart.frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(smart.frames[i].timeUs - smart.frames[0].timeUs,
                  burnt.frames[i].timeUs - burnt.frames[0].timeUs);
        const bool copied = (i >= 17 && i < 67) || i >= 92;
        if (copied) {
            EXPECT_EQ(smart.frames[i].crc, source.frames[i].crc);
        }
        // The frames the smart burn draws on are the full burn's.
        const bool drawn = burnt.frames[i].crc != source.frames[i].crc;
        EXPECT_EQ(e2e::Compare(smart.frames[i], source.frames[i], 0, kHeight, 64).count > 50,
                  drawn);
    }
}

// The decoder's complaints when ffmpeg starts decoding `path` at `seconds`.
std::string ErrorsAfterSeek(const std::string& path, const std::string& seconds) {
    return e2e::RunProgram(
               {"ffmpeg", "-nostdin", "-v", "error", "-ss", seconds, "-i", path, "-f", "null", "-"})
        .err;
}

size_t LineCount(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST_F(SmartBurnTest, SeekingIntoARunOfATransportStreamIsClean) {
    e2e::RunResult run = Burn("h264.mp4", "seek.ts", {"--smart", "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    run = e2e::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", Path("h264.mp4"), "-c",
                           "copy", Path("source.ts")});
    ASSERT_EQ(run.status, 0) << run.err;
    // Inside the first run, and in both groups of the second.
    for (const char* seconds : {"1.5", "3.2", "4.5"}) {
        SCOPED_TRACE(seconds);
        const std::string smart = ErrorsAfterSeek(Path("seek.ts"), seconds);
        EXPECT_EQ(smart.find("non-existing"), std::string::npos) << smart;
        EXPECT_LE(LineCount(smart), LineCount(ErrorsAfterSeek(Path("source.ts"), seconds)))
            << smart;
    }
}

// The report's share of the frames encoded again.
double ReencodedShare(const std::string& report) {
    const std::string key = "\"reencoded_share\": ";
    const size_t at = report.find(key);
    return at == std::string::npos ? -1 : std::stod(report.substr(at + key.size()));
}

TEST_F(SmartBurnTest, OpenGroupsOfPicturesAreCopiedAroundTheirRuns) {
    // One cue inside the second group: the closed-group share is 1/6. The
    // HEVC leading pictures around it are encoded again too; the H.264
    // run reaches to the IDR picture at 3 s.
    struct Case {
        const char* input;
        const char* output;
        // The source's own frames: those before the first run's, and from
        // the first copied group on.
        size_t copiedBefore;
        size_t copiedFrom;
        double mostShare;
    };
    const Case cases[] = {{"hevc-open.mkv", "open.mkv", 17, 50, 2.0 / 6},
                          {"hevc-open.mkv", "open.mp4", 17, 50, 2.0 / 6},
                          {"hevc-open.mkv", "open.ts", 17, 50, 2.0 / 6},
                          {"h264-open.mp4", "open-h264.mp4", 0, 75, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " -> " + c.output);
        e2e::RunResult run = Burn(
            c.input, c.output,
            {"--smart", "--encoder", c.input[0] == 'h' && c.input[1] == 'e' ? "libx265" : "libx264",
             "--report", Path("open.json")},
            "one.srt");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("burnt in full"), std::string::npos) << run.err;
        const double share = ReencodedShare(e2e::ReadFile(Path("open.json")));
        EXPECT_GT(share, 1.0 / 6);
        EXPECT_LE(share, c.mostShare);
        if (c.copiedFrom == 75) {
            EXPECT_NE(run.err.find("are not IDR pictures (open groups of pictures): runs reach "
                                   "to the next IDR picture, 50.0% of the frames"),
                      std::string::npos)
                << run.err;
        }
        ExpectCleanDecode(Path(c.output));

        const e2e::Decoded source = e2e::DecodeFile(Path(c.input));
        const e2e::Decoded smart = e2e::DecodeFile(Path(c.output));
        ASSERT_EQ(smart.frames.size(), source.frames.size());
        for (size_t i = 0; i < smart.frames.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            EXPECT_EQ(smart.frames[i].timeUs - smart.frames[0].timeUs,
                      source.frames[i].timeUs - source.frames[0].timeUs);
            if (i < c.copiedBefore || i >= c.copiedFrom) {
                EXPECT_EQ(smart.frames[i].crc, source.frames[i].crc);
            }
        }
        const std::vector<int64_t> sourceKeys = e2e::KeyframeTimesUs(Path(c.input));
        const std::vector<int64_t> smartKeys = e2e::KeyframeTimesUs(Path(c.output));
        for (const int64_t key : sourceKeys)
            EXPECT_TRUE(std::binary_search(smartKeys.begin(), smartKeys.end(),
                                           key - sourceKeys[0] + smartKeys[0]))
                << "the keyframe at " << key << " us";
    }
}

TEST_F(SmartBurnTest, APlanThatEncodesNearlyEverythingAgainBurnsInFull) {
    // Both groups of the open H.264 source show a cue: everything would be
    // encoded again, at the full burn's preset.
    const e2e::RunResult run = Burn("h264-open.mp4", "most.mp4", {"--smart", "--preset", "medium"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("burnt in full, not smart: '" + Path("h264-open.mp4") +
                           "': it would encode 100.0% of its frames again, more than the 85.0%"),
              std::string::npos)
        << run.err;
    ExpectCleanDecode(Path("most.mp4"));
}

TEST_F(SmartBurnTest, SegmentsJoinIntoEveryFrameAtItsTime) {
    // Cuts inside the groups at 1 s and 4 s; the groups from 2 s and from 5 s
    // lie inside a segment, show no cue and are copied.
    struct Segment {
        std::vector<std::string> span;
        size_t frames;
    };
    const Segment segments[] = {{{"--duration", "1.3"}, 33},
                                {{"--start", "1.3", "--duration", "2.9"}, 72},
                                {{"--start", "4.2"}, 45}};
    std::string list;
    for (size_t i = 0; i < 3; ++i) {
        const std::string name = "segment" + std::to_string(i) + ".mp4";
        std::vector<std::string> args = {"--smart", "--quiet"};
        args.insert(args.end(), segments[i].span.begin(), segments[i].span.end());
        e2e::RunResult run = Burn("h264.mp4", name, args);
        ASSERT_EQ(run.status, 0) << run.err;
        ExpectCleanDecode(Path(name));
        EXPECT_EQ(e2e::DecodeFile(Path(name)).frames.size(), segments[i].frames) << name;
        list += "file '" + Path(name) + "'\n";
    }
    e2e::WriteFile(Path("segments.txt"), list);
    e2e::RunResult joined =
        e2e::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-f", "concat", "-safe", "0", "-i",
                         Path("segments.txt"), "-c", "copy", Path("joined.mkv")});
    ASSERT_EQ(joined.status, 0) << joined.err;
    ExpectCleanDecode(Path("joined.mkv"));
    const e2e::Decoded source = e2e::DecodeFile(Path("h264.mp4"));
    const e2e::Decoded whole = e2e::DecodeFile(Path("joined.mkv"));
    ASSERT_EQ(whole.frames.size(), source.frames.size());
    for (size_t i = 0; i < whole.frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(whole.frames[i].timeUs - whole.frames[0].timeUs,
                  source.frames[i].timeUs - source.frames[0].timeUs);
        if ((i >= 50 && i < 75) || i >= 125) {
            EXPECT_EQ(whole.frames[i].crc, source.frames[i].crc);
        }
    }
}

TEST_F(SmartBurnTest, ASegmentEndingWhereAGroupStartsEndsItsAudioThereAndDoesNotWarn) {
    // The smart burn leaves the groups from 3 s on out undecoded; its
    // segment still ends at 3 s, audio and all, as the same segment burnt in
    // full does.
    struct Case {
        const char* output;
        std::vector<std::string> more;
        const char* summary;
    };
    const Case cases[] = {
        {"until-3s.mp4", {}, "37 frames in"},
        {"until-3s-smart.mp4", {"--smart"}, "; 1 group of pictures copied, 1 encoded again"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        std::vector<std::string> args = {"--start", "1.5", "--duration", "1.5"};
        args.insert(args.end(), c.more.begin(), c.more.end());
        e2e::RunResult run = Burn("h264.mp4", c.output, args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.summary), std::string::npos) << run.err;
        EXPECT_EQ(e2e::DecodeFile(Path(c.output)).frames.size(), 37u);
        const std::vector<e2e::PacketTime> audio = e2e::AudioPacketTimes(Path(c.output));
        ASSERT_FALSE(audio.empty());
        EXPECT_LE(audio.back().ptsUs + audio.back().durationUs, 1500000 + 40000);
    }
}

TEST_F(SmartBurnTest, DamagedOrTruncatedSourceNeverGivesAFileThatFailsToDecode) {
    ASSERT_EQ(e2e::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", Path("h264.mp4"), "-c",
                               "copy", Path("whole.ts")})
                  .status,
              0);
    const std::string ts = e2e::ReadFile(Path("whole.ts"));
    std::string damaged = ts;
    // Broken bytes in the middle of the last group, which would be copied.
    for (size_t i = ts.size() * 9 / 10; i < ts.size() * 9 / 10 + 2000; ++i) damaged[i] = 0x5A;
    e2e::WriteFile(Path("truncated.ts"), ts.substr(0, ts.size() * 19 / 20));
    e2e::WriteFile(Path("damaged.ts"), damaged);
    for (const char* input : {"truncated.ts", "damaged.ts"}) {
        SCOPED_TRACE(input);
        unlink(Path("broken.mkv").c_str());
        e2e::RunResult run = Burn(input, "broken.mkv", {"--smart"});
        if (run.status == 0)
            ExpectCleanDecode(Path("broken.mkv"));
        else
            EXPECT_FALSE(e2e::Exists(Path("broken.mkv")));
    }
}

}  // namespace
