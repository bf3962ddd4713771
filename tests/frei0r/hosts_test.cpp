// The effect in the real hosts that load frei0r effects: ffmpeg's frei0r
// filter, melt (MLT, as Kdenlive and Shotcut run it) and gst-launch-1.0.
// Each burn is compared frame for frame: with what `subburn burn` draws,
// with the same host's frames without the effect, or with the source.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/e2e_support.h"
#include "support/test_paths.h"

namespace {

constexpr int kWidth = 320, kHeight = 240, kFrames = 40;  // 1.6 s at 25 fps
constexpr size_t kFrameBytes = size_t{kWidth} * kHeight * 4;
// The cue's frames at 25 fps: [0.4 s, 1.2 s).
const std::set<size_t> kCueFrames = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                     20, 21, 22, 23, 24, 25, 26, 27, 28, 29};

const char kCue[] = "1\n00:00:00,400 --> 00:00:01,200\nTwo lines\nof text\n";
const char kScript[] =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 320\nPlayResY: 240\n\n[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, Outline, Alignment, MarginV\n"
    "Style: Default,DejaVu Sans,24,&H0000FFFF,2,8,20\n\n[Events]\n"
    "Format: Layer, Start, End, Style, Text\n"
    "Dialogue: 0,0:00:00.40,0:00:01.20,Default,{\\i1}Styled{\\i0} at the top\n";

class Frei0rHostsTest : public ::testing::Test {
  protected:
    void SetUp() override {
#ifdef SUBBURN_SANITIZED
        GTEST_SKIP() << "the hosts cannot load an effect built with the sanitizers";
#endif
        dir_ = testpaths::MakeTempDir();
        e2e::WriteFile(Path("movie.srt"), kCue);
        e2e::WriteFile(Path("movie.ass"), kScript);
        // A lossless RGB source (ffv1 keeps 8-bit RGB as BGRA, the RGBA model's
        // other order), and the same frames raw for GStreamer.
        ASSERT_EQ(Tool({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                        "testsrc2=size=320x240:rate=25:duration=1.6", "-pix_fmt", "bgra", "-c:v",
                        "ffv1", Path("source.mkv")})
                      .status,
                  0);
        ASSERT_EQ(Tool({"ffmpeg", "-nostdin", "-v", "error", "-i", Path("source.mkv"), "-f",
                        "rawvideo", "-pix_fmt", "rgba", Path("source.rgba")})
                      .status,
                  0);
    }
    void TearDown() override {
        if (!dir_.empty()) e2e::RunProgram({"rm", "-rf", dir_});
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    // A host program with the built effect on FREI0R_PATH.
    static e2e::RunResult Tool(const std::vector<std::string>& argv) {
        std::vector<std::string> command = {"env", "FREI0R_PATH=" SUBBURN_FREI0R_DIR};
        command.insert(command.end(), argv.begin(), argv.end());
        return e2e::RunProgram(command);
    }
    e2e::RunResult Ffmpeg(const std::string& params, const std::string& output) const {
        return Tool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", Path("source.mkv"), "-vf",
                     "format=rgba,frei0r=filter_name=subburn:filter_params=" + params, "-c:v",
                     "ffv1", "-pix_fmt", "bgra", Path(output)});
    }
    e2e::RunResult Melt(const std::vector<std::string>& filter, const std::string& output) const {
        std::vector<std::string> argv = {"melt", "-quiet", Path("source.mkv")};
        argv.insert(argv.end(), filter.begin(), filter.end());
        // Two rendering threads: MLT gives each its own instance of the effect.
        for (const char* arg :
             {"-consumer", "", "vcodec=ffv1", "pix_fmt=bgra", "an=1", "real_time=-2"})
            argv.push_back(arg);
        argv[argv.size() - 5] = "avformat:" + Path(output);
        // On a loaded machine melt can stall for good at the end of a run,
        // every thread of its own waiting and none in the effect: such a run
        // is stopped after two minutes and made again.
        argv.insert(argv.begin(), {"timeout", "-k", "5", "120"});
        for (int attempt = 1;; ++attempt) {
            e2e::RunResult run = Tool(argv);
            const bool stalled = run.status == 124 || run.status == 137;
            if (!stalled || attempt == 3) return run;
        }
    }
    e2e::RunResult Gstreamer(const std::string& properties, const std::string& output) const {
        return Tool({"bash", "-c",
                     "gst-launch-1.0 -q filesrc location='" + Path("source.rgba") +
                         "' ! rawvideoparse width=320 height=240 format=rgba framerate=25/1 ! "
                         "videoconvert ! frei0r-filter-subburn " +
                         properties +
                         " ! videoconvert ! video/x-raw,format=RGBA ! filesink location='" +
                         Path(output) + "'"});
    }

    // The frames of a raw RGBA file.
    std::vector<std::string> RawFrames(const std::string& name) const {
        const std::string bytes = e2e::ReadFile(Path(name));
        EXPECT_EQ(bytes.size(), kFrameBytes * kFrames) << name;
        std::vector<std::string> frames;
        for (size_t at = 0; at + kFrameBytes <= bytes.size(); at += kFrameBytes)
            frames.push_back(bytes.substr(at, kFrameBytes));
        return frames;
    }
    // The frames of a video as RGBA, through ffmpeg.
    std::vector<std::string> VideoFrames(const std::string& name) const {
        EXPECT_EQ(e2e::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", Path(name),
                                   "-f", "rawvideo", "-pix_fmt", "rgba", Path(name + ".rgba")})
                      .status,
                  0);
        return RawFrames(name + ".rgba");
    }

    std::string dir_;
};

// The frames where two runs differ.
std::set<size_t> Differing(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::set<size_t> differing;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) differing.insert(i);
    return differing;
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST_F(Frei0rHostsTest, FfmpegDrawsWhatBurnDrawsWithItsDefaults) {
    // The plain look of a SubRip file, and an ASS script in its own styles.
    for (const char* subtitles : {"movie.srt", "movie.ass"}) {
        SCOPED_TRACE(subtitles);
        const std::string name = subtitles;
        e2e::RunResult run = Ffmpeg("-file " + Path(name) + "|ms", name + ".effect.mkv");
        ASSERT_EQ(run.status, 0) << run.err;
        run = e2e::RunHost({"burn", Path("source.mkv"), Path(name), Path(name + ".burn.mkv"),
                            "--encoder", "ffv1", "--pix-fmt", "bgra", "--quiet"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> effect = VideoFrames(name + ".effect.mkv");
        EXPECT_EQ(Differing(effect, VideoFrames(name + ".burn.mkv")), std::set<size_t>());
        EXPECT_EQ(Differing(effect, RawFrames("source.rgba")), kCueFrames);
    }
}

TEST_F(Frei0rHostsTest, MeltShowsTheCueOnExactlyItsFrames) {
    e2e::RunResult run = Melt({}, "plain.mkv");
    ASSERT_EQ(run.status, 0) << run.err;
    run = Melt({"-filter", "frei0r.subburn", "options=-file '" + Path("movie.srt") + "'"},
               "burnt.mkv");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Differing(VideoFrames("plain.mkv"), VideoFrames("burnt.mkv")), kCueFrames);

    // The editors' fields do the same: a file and a font height.
    run = Melt({"-filter", "frei0r.subburn", "file=" + Path("movie.srt"), "font_height=0.1"},
               "fields.mkv");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Differing(VideoFrames("plain.mkv"), VideoFrames("fields.mkv")), kCueFrames);

    // A filter that starts at frame 5 counts its times from there: the cue
    // comes 5 frames later, unless -shift takes them back.
    std::set<size_t> later;
    for (size_t frame : kCueFrames) later.insert(frame + 5);
    run = Melt({"-filter", "frei0r.subburn", "in=5", "options=-file '" + Path("movie.srt") + "'"},
               "late.mkv");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Differing(VideoFrames("plain.mkv"), VideoFrames("late.mkv")), later);
    run = Melt({"-filter", "frei0r.subburn", "in=5",
                "options=-file '" + Path("movie.srt") + "' -shift -200"},
               "shifted.mkv");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Differing(VideoFrames("plain.mkv"), VideoFrames("shifted.mkv")), kCueFrames);
}

TEST_F(Frei0rHostsTest, GstreamerLeavesEveryOtherFrameBitIdentical) {
    e2e::RunResult run = Gstreamer("options=\"-file '" + Path("movie.srt") + "'\"", "gst.rgba");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> frames = RawFrames("gst.rgba");
    EXPECT_EQ(Differing(frames, RawFrames("source.rgba")), kCueFrames);
    // Seconds from GStreamer, milliseconds from ffmpeg: the same frames.
    run = Ffmpeg("-file " + Path("movie.srt") + "|ms", "ffmpeg.mkv");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Differing(frames, VideoFrames("ffmpeg.mkv")), std::set<size_t>());
}

// The first bash block of the README's section on the hosts.
std::string ReadmeCommands() {
    std::istringstream readme(e2e::ReadFile(std::string(SUBBURN_SOURCE_DIR) + "/README.md"));
    std::string line, script;
    bool section = false, inside = false;
    while (std::getline(readme, line)) {
        if (line == "## Inside ffmpeg, MLT and GStreamer")
            section = true;
        else if (section && !inside && line == "```bash")
            inside = true;
        else if (inside && line == "```")
            break;
        else if (inside)
            script += line + "\n";
    }
    return script;
}

TEST_F(Frei0rHostsTest, TheReadmeCommandsRunAsWritten) {
    const std::string commands = ReadmeCommands();
    ASSERT_NE(commands.find("gst-launch-1.0"), std::string::npos) << commands;
    ASSERT_EQ(
        Tool({"ffmpeg", "-nostdin", "-v", "error", "-i", Path("source.mkv"), "-f", "lavfi", "-i",
              "sine=duration=1.6", "-c:v", "ffv1", "-c:a", "flac", "-shortest", Path("movie.mkv")})
            .status,
        0);
    ASSERT_EQ(Tool({"ffmpeg", "-nostdin", "-v", "error", "-i", Path("source.mkv"), "-c:v", "libvpx",
                    "-b:v", "1M", "-pix_fmt", "yuv420p", Path("movie.webm")})
                  .status,
              0);
    const e2e::RunResult run = Tool(
        {"bash", "-euo", "pipefail", "-c", "cd '" + dir_ + "'\nexec < /dev/null\n" + commands});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* output : {"movie-subbed.mkv", "out.mkv", "out.webm"}) {
        SCOPED_TRACE(output);
        EXPECT_EQ(e2e::DecodeFile(Path(output)).frames.size(), static_cast<size_t>(kFrames));
    }
    EXPECT_EQ(e2e::DecodeFile(Path("movie-subbed.mkv")).audioCodecs,
              std::vector<std::string>{"flac"});
}

TEST_F(Frei0rHostsTest, BadSettingsPassFramesUnchangedWithOneReport) {
    struct Case {
        const char* what;
        std::string options;
        const char* report;
    };
    const Case cases[] = {
        {"missing file", "-file " + Path("missing.srt"), "missing.srt"},
        {"unknown option", "-file " + Path("movie.srt") + " -nope 3", "unknown plug-in option"},
        {"bad value", "-file " + Path("movie.srt") + " -alpha 500", "-alpha wants"},
    };
    const std::vector<std::string> source = RawFrames("source.rgba");
    ASSERT_EQ(Melt({}, "plain.mkv").status, 0);
    const std::vector<std::string> melted = VideoFrames("plain.mkv");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::RunResult run = Ffmpeg(c.options + "|ms", "ffmpeg.mkv");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Occurrences(run.err, c.report), 1u) << run.err;
        EXPECT_EQ(Differing(VideoFrames("ffmpeg.mkv"), source), std::set<size_t>());

        run = Gstreamer("options=\"" + c.options + "\"", "gst.rgba");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Occurrences(run.err, c.report), 1u) << run.err;
        EXPECT_EQ(Differing(RawFrames("gst.rgba"), source), std::set<size_t>());

        run = Melt({"-filter", "frei0r.subburn", "options=" + c.options}, "melt.mkv");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find(c.report), std::string::npos) << run.err;
        EXPECT_EQ(Differing(VideoFrames("melt.mkv"), melted), std::set<size_t>());
    }
}

}  // namespace
