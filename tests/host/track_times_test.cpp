// A media file's text track is drawn with the times its events carry, to
// the millisecond, in both looks, and however many events it holds.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "support/test_paths.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

class TrackTimesTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = testpaths::MakeTempDir();
        // 2 s at 60 fps, lossless: a drawn frame differs from its source.
        const e2e::RunResult made = e2e::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-f",
                                                     "lavfi", "-i", "testsrc2=size=160x120:rate=60",
                                                     "-t", "2", "-c:v", "ffv1", Path("clip.mkv")});
        ASSERT_EQ(made.status, 0) << made.err;
        source_ = new e2e::Decoded(e2e::DecodeFile(Path("clip.mkv")));
    }
    static void TearDownTestSuite() { delete source_; }
    static std::string Path(const std::string& name) { return dir_ + "/" + name; }

    // A Matroska file holding `subtitles` (a file ffmpeg reads) as an ASS
    // track.
    static std::string AssTrack(const std::string& name, const std::string& subtitles,
                                const std::string& extension) {
        e2e::WriteFile(Path(name + extension), subtitles);
        const e2e::RunResult made =
            e2e::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i",
                             Path(name + extension), "-c:s", "ass", Path(name + ".mkv")});
        EXPECT_EQ(made.status, 0) << made.err;
        return Path(name + ".mkv");
    }

    // The frames of the clip that a burn with `subtitles` draws on.
    static std::set<int> DrawnFrames(const std::string& subtitles,
                                     const std::vector<std::string>& more) {
        std::vector<std::string> args = {"burn",      Path("clip.mkv"), subtitles, Path("out.mkv"),
                                         "--encoder", "ffv1",           "--quiet"};
        args.insert(args.end(), more.begin(), more.end());
        const e2e::RunResult run = e2e::RunHost(args);
        EXPECT_EQ(run.status, 0) << run.err;
        return DrawnFramesOf(Path("out.mkv"));
    }
    // The same with the subtitles piped to the standard input.
    static std::set<int> DrawnFramesPiped(const std::string& subtitles) {
        const e2e::RunResult run = e2e::RunProgram(
            {"sh", "-c", "cat \"$1\" | \"$2\" burn \"$3\" - \"$4\" --encoder ffv1 --quiet", "sh",
             subtitles, testpaths::HostPath(), Path("clip.mkv"), Path("out.mkv")});
        EXPECT_EQ(run.status, 0) << run.err;
        return DrawnFramesOf(Path("out.mkv"));
    }
    static std::set<int> DrawnFramesOf(const std::string& output) {
        const e2e::Decoded burnt = e2e::DecodeFile(output);
        EXPECT_EQ(burnt.frames.size(), source_->frames.size());
        std::set<int> drawn;
        for (size_t i = 0; i < burnt.frames.size() && i < source_->frames.size(); ++i)
            if (burnt.frames[i].crc != source_->frames[i].crc) drawn.insert(static_cast<int>(i));
        return drawn;
    }

    static std::string dir_;
    static e2e::Decoded* source_;
};
std::string TrackTimesTest::dir_;
e2e::Decoded* TrackTimesTest::source_ = nullptr;

std::set<int> Frames(int first, int last) {
    std::set<int> frames;
    for (int i = first; i <= last; ++i) frames.insert(i);
    return frames;
}

TEST_F(TrackTimesTest, EventsLandOnTheirFramesInBothLooks) {
    // Frame k is at k / 60 s, stored to the millisecond: frame 60 at 1.000 s,
    // 61 at 1.017 s. Centiseconds would move each of these by a frame.
    struct Case {
        const char* name;
        const char* times;
        std::set<int> drawn;
    };
    const Case cases[] = {
        {"start at 1.004 s", "00:00:01,004 --> 00:00:01,300", Frames(61, 77)},
        {"start at 1.005 s", "00:00:01,005 --> 00:00:01,100", Frames(61, 65)},
        {"end at 1.015 s", "00:00:00,900 --> 00:00:01,015", Frames(54, 60)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string track =
            AssTrack("event", std::string("1\n") + c.times + "\nTimed\n\n", ".srt");
        EXPECT_EQ(DrawnFrames(track, {}), c.drawn) << "styled";
        EXPECT_EQ(DrawnFrames(track, {"--styles", "plain"}), c.drawn) << "plain";
    }
}

TEST_F(TrackTimesTest, ALongTrackIsListedAndDrawnWhole) {
    // 20010 events, more than the 20000 lines a subtitle file may have:
    // 20000 short ones between two frames, then ten that frames show.
    std::string script =
        "[Script Info]\nScriptType: v4.00+\nPlayResX: 160\nPlayResY: 120\n\n"
        "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, Bold, Alignment, "
        "MarginV\nStyle: Default,DejaVu Sans,24,&H00FFFFFF,0,2,10\n\n"
        "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, "
        "Effect, Text\n";
    for (int i = 0; i < 20000; ++i)
        script += "Dialogue: 0,0:00:00.02,0:00:00.03,Default,,0,0,0,,between frames\n";
    std::set<int> shown;
    for (int i = 0; i < 10; ++i) {
        const int start = 10 + 15 * i;  // centiseconds: 0.1 s, 0.25 s, ...
        char line[128];
        std::snprintf(line, sizeof line,
                      "Dialogue: 0,0:00:%02d.%02d,0:00:%02d.%02d,Default,,0,0,0,,Event %d\n",
                      start / 100, start % 100, (start + 10) / 100, (start + 10) % 100, i);
        script += line;
        // Frames from start to before start + 0.1 s, six at 60 fps.
        for (int k = 0; k < 6; ++k) shown.insert(start * 60 / 100 + k);
    }
    const std::string track = AssTrack("long", script, ".ass");

    const e2e::RunResult tracks = e2e::RunHost({"tracks", track});
    EXPECT_NE(tracks.out.find("events=20010"), std::string::npos) << tracks.out << tracks.err;
    const e2e::RunResult cues = e2e::RunHost({"cues", track});
    ASSERT_EQ(cues.status, 0) << cues.err;
    size_t lines = 0;
    for (char c : cues.out) lines += c == '\n';
    EXPECT_EQ(lines, 20010u + 1) << "the format line, then every event";
    EXPECT_NE(cues.out.find("20010\t1450\t1550\tEvent 9\\n\n"), std::string::npos);

    EXPECT_EQ(DrawnFrames(track, {}), shown) << "styled";
    EXPECT_EQ(DrawnFrames(track, {"--styles", "plain"}), shown) << "plain";
    EXPECT_EQ(DrawnFramesPiped(track), shown) << "from a pipe";
}

TEST_F(TrackTimesTest, CopiesOfAClipJoinedKeepEveryEvent) {
    // One cue in a second of video, three copies end to end: each copy's
    // event has the same read order, and each is drawn.
    e2e::MakeRepeatedCueClip(Path("joined.mkv"), 500, "ffv1", "ass", 3);
    std::set<int> shown = Frames(12, 29);
    for (int i : Frames(72, 89)) shown.insert(i);
    EXPECT_EQ(DrawnFrames(Path("joined.mkv"), {}), shown) << "styled";
    EXPECT_EQ(DrawnFrames(Path("joined.mkv"), {"--styles", "plain"}), shown) << "plain";
}

}  // namespace
