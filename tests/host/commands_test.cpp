// The host's other paths end to end: two plug-in instances in one process,
// preview pictures, audio that must be re-encoded, inputs that do not start
// at zero, and the help texts.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e_support.h"
#include "host/cli/plugin_arguments.h"
#include "host/media/input_video.h"
#include "host/pipeline/burn_pipeline.h"
#include "host/pipeline/plugin_chain.h"
#include "support/test_paths.h"

namespace {

// Makes short clips in a temporary directory, puts them through the host and judges the results by
// decoding or probing what was written. Several tests burn the same clip twice, once with a cue
// that comes too late to show and once with a visible one, so that the text alone accounts for a
// difference between the two. Frames are compared in bands of rows: equal where no text belongs,
// clearly different where it does. One test drives the plug-in library, chain and burn pipeline
// inside this process; the others run the host and check its exit status before they read its
// output.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// SetUp and TearDown run around each test, so no test can read a file left by another; the price
// is a clip made anew every time. Within one test, names are reused and files overwritten.
class CommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = testpaths::MakeTempDir();
        clip_ = dir_ + "/clip.mkv";
        // 50 frames at 25 fps last 2 s, so frame i stands at i / 25 s. The frame numbers tested
        // below rest on this: a cue from 0.6 s to 1.4 s covers frames 15 to 34.
        e2e::MakeClip(clip_, kWidth, kHeight, 50, true);
    }
    void TearDown() override {
        // rmdir removes only an empty directory, so the files have to go first.
        for (const std::string& name : e2e::ListDirectory(dir_))
            unlink((dir_ + "/" + name).c_str());
        rmdir(dir_.c_str());
    }
    // Burns `clip_` in this process with one plug-in instance per file.
    void BurnInProcess(const std::vector<std::pair<std::string, PluginOptionList>>& instances,
                       const std::string& output) {
        // Declared before the chain that is built from it, the library is destroyed after it, as
        // locals go in reverse order.
        PluginLibrary library;
        std::string error;
        ASSERT_TRUE(library.Open(testpaths::PluginPath(), &error)) << error;
        std::vector<std::vector<std::string>> argvs;
        // The final true has every default spelled out. An instance that names no colour is thus
        // given the default one, and does not take over the red set for the instance before it.
        for (const auto& [file, options] : instances)
            argvs.push_back(BuildPluginArguments(options, file, kWidth, kHeight, true));
        InputVideo input(clip_);
        PluginChain chain(library, argvs, false);
        BurnSettings settings;
        settings.output = output;
        // FFV1 is lossless, so decoded frames can be compared with no tolerance at all.
        settings.encoder.encoder = "ffv1";
        settings.showProgress = false;
        TemporaryOutput target(output, {});
        BurnResult result = BurnVideo(input, {&chain}, settings, target, [](const std::string&) {});
        // Reached only when BurnVideo has returned; if it throws, the output is not committed.
        target.Commit();
        EXPECT_EQ(result.frames, 50);
    }
    std::string dir_, clip_;
};

// The baseline: its only cue lies past the end of the clip, so burning it takes the same path as
// the other files but draws no text.
const std::string kLate = testpaths::Fixture("host/late_cue.srt");
const std::string kSrt = testpaths::Fixture("host/cue.srt");
const std::string kAss = testpaths::Fixture("host/cue.ass");

TEST_F(CommandsTest, TwoInstancesInOneProcessEachDrawTheirOwn) {
    const PluginOptionList red = {{"fr", "255"}, {"fg", "0"}, {"fb", "0"}};
    const PluginOptionList top = {{"fy", "70"}};
    // The baseline uses the same two instances with the same options, which leaves the cues as the
    // one difference between the outputs.
    BurnInProcess({{kLate, red}, {kLate, top}}, dir_ + "/plain.mkv");
    BurnInProcess({{kSrt, red}, {kAss, top}}, dir_ + "/both.mkv");
    e2e::Decoded plain = e2e::DecodeFile(dir_ + "/plain.mkv");
    e2e::Decoded both = e2e::DecodeFile(dir_ + "/both.mkv");
    ASSERT_EQ(both.frames.size(), plain.frames.size());
    const e2e::DecodedFrame& inside = both.frames[25];
    // Throughout, the last argument of Compare is 0 where frames must be equal and 40 where text
    // must stand out from the picture.
    EXPECT_GT(e2e::Compare(plain.frames[25], inside, 0, 80, 40).count, 100) << "top text";
    EXPECT_GT(e2e::Compare(plain.frames[25], inside, 160, kHeight, 40).count, 100) << "bottom text";
    // The rows next to this gap are left unchecked, so the test does not hang on the exact extent
    // of the letters.
    EXPECT_EQ(e2e::Compare(plain.frames[25], inside, 85, 150, 0).count, 0) << "between them";
    // Frame 5 is at 0.2 s, before either cue begins.
    EXPECT_EQ(e2e::Compare(plain.frames[5], both.frames[5], 0, kHeight, 0).count, 0);
}

TEST_F(CommandsTest, PreviewWritesTheFrameWithItsSubtitle) {
    std::string withText = dir_ + "/cue.png";
    std::string without = dir_ + "/late.png";
    // Both spellings of --at mean 1 s, which lies inside the cue, and the option may stand before
    // the picture's name or, like --quiet below, after it.
    e2e::RunResult run = e2e::RunHost({"preview", clip_, kSrt, "--at", "0:00:01.000", withText});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("wrote '" + withText + "'"), std::string::npos) << run.err;
    run = e2e::RunHost({"preview", clip_, kLate, "--at", "1", without, "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    e2e::Decoded a = e2e::DecodeFile(withText);
    e2e::Decoded b = e2e::DecodeFile(without);
    ASSERT_EQ(a.frames.size(), 1u);
    ASSERT_EQ(b.frames.size(), 1u);
    EXPECT_EQ(a.frames[0].width, kWidth);
    EXPECT_EQ(a.frames[0].height, kHeight);
    EXPECT_GT(e2e::Compare(a.frames[0], b.frames[0], kHeight / 2, kHeight, 40).count, 200);
    EXPECT_EQ(e2e::Compare(a.frames[0], b.frames[0], 0, kHeight / 2, 0).count, 0);
}

TEST_F(CommandsTest, AudioIsCopiedWhereTheContainerTakesItAndReEncodedElsewhere) {
    struct Case {
        const char* sourceCodec;
        const char* extension;
        const char* outputCodec;
        bool reEncoded;
    } cases[] = {
        {"pcm_s16le", "mp4", "aac", true},  // no PCM in MP4
        {"flac", "mp4", "aac", true},       // listed, but refused as experimental
        {"ac3", "ts", "ac3", false},        // MPEG-TS names no codecs of its own
        {"flac", "ts", "aac", true},        // ... but would keep FLAC only as data
        {"ac3", "mkv", "ac3", false},
    };
    for (const Case& c : cases) {
        std::string label = std::string(c.sourceCodec) + " into ." + c.extension;
        SCOPED_TRACE(label);
        // The flac and ac3 sources are each made twice under the same name; -y lets ffmpeg
        // overwrite the first.
        std::string source = dir_ + "/" + c.sourceCodec + ".mkv";
        std::string make =
            "ffmpeg -loglevel error -f lavfi -i testsrc2=size=160x120:rate=25:"
            "duration=1 -f lavfi -i sine=duration=1 -c:v ffv1 -c:a " +
            std::string(c.sourceCodec) + " -y " + source;
        ASSERT_EQ(std::system(make.c_str()), 0);
        std::string output = dir_ + "/out." + c.extension;
        e2e::RunResult run = e2e::RunHost({"burn", source, kSrt, output, "--preset", "ultrafast"});
        ASSERT_EQ(run.status, 0) << run.err;
        // Checks both ways: the note has to appear when the audio is re-encoded and be absent when
        // it is copied. That is why this run goes without --quiet.
        EXPECT_EQ(run.err.find("re-encoded as") != std::string::npos, c.reEncoded) << run.err;
        e2e::Decoded out = e2e::DecodeFile(output);
        EXPECT_EQ(out.frames.size(), 25u);
        EXPECT_EQ(out.audioCodecs, std::vector<std::string>{c.outputCodec});
        ASSERT_EQ(out.audioPackets.size(), 1u);
        // A loose bound that rejects a track which is present but next to empty, without tying the
        // test to the packet size of one codec.
        EXPECT_GT(out.audioPackets[0], 10);
    }
}

TEST_F(CommandsTest, TimesCountFromTheStartOfTheInput) {
    // MPEG-TS streams start well after zero; the cue must still show at
    // 0.6 s to 1.4 s of what a player shows.
    std::string source = dir_ + "/late-start.ts";
    ASSERT_EQ(std::system(("ffmpeg -loglevel error -i " + clip_ +
                           " -c:v libx264 -qp 0 -preset ultrafast -an -y " + source)
                              .c_str()),
              0);
    std::string plain = dir_ + "/plain.mkv";
    std::string burnt = dir_ + "/burnt.mkv";
    ASSERT_EQ(e2e::RunHost({"burn", source, kLate, plain, "--encoder", "ffv1"}).status, 0);
    ASSERT_EQ(e2e::RunHost({"burn", source, kSrt, burnt, "--encoder", "ffv1"}).status, 0);
    e2e::Decoded a = e2e::DecodeFile(plain);
    e2e::Decoded b = e2e::DecodeFile(burnt);
    ASSERT_EQ(a.frames.size(), 50u);
    ASSERT_EQ(b.frames.size(), 50u);
    // Frames 12, 20 and 37 are at 0.48 s, 0.8 s and 1.48 s from the first frame: before, inside
    // and after the cue. Were the stream's own timestamps used, its late start would move the cue
    // to earlier frames.
    EXPECT_EQ(e2e::Compare(a.frames[12], b.frames[12], 0, kHeight, 0).count, 0);
    EXPECT_GT(e2e::Compare(a.frames[20], b.frames[20], kHeight / 2, kHeight, 40).count, 200);
    EXPECT_EQ(e2e::Compare(a.frames[37], b.frames[37], 0, kHeight, 0).count, 0);
}

TEST_F(CommandsTest, PixelFormatAspectAndColourAreKept) {
    struct Case {
        const char* pixelFormat;
        const char* colour;
    } cases[] = {{"yuv444p",
                  "-color_range pc -colorspace bt709 -color_primaries bt709 "
                  "-color_trc bt709"},
                 {"yuv422p10le", "-color_range tv -colorspace smpte170m"},
                 {"bgr0", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixelFormat);
        std::string source = dir_ + "/" + c.pixelFormat + ".mkv";
        // A rate that is no whole number and pixels that are not square show up rounding or a
        // default put in place of the source's values.
        std::string command = std::string("ffmpeg -loglevel error -f lavfi -i testsrc2=size=") +
                              "160x120:rate=30000/1001:duration=1 -vf setsar=4/3 -c:v ffv1 " +
                              "-pix_fmt " + c.pixelFormat + " " + c.colour + " -y " + source;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::string output = dir_ + "/out.mkv";
        e2e::RunResult run = e2e::RunHost({"burn", source, kSrt, output, "--encoder", "ffv1"});
        ASSERT_EQ(run.status, 0) << run.err;
        VideoFormat in = InputVideo(source).videoFormat();
        VideoFormat out = InputVideo(output).videoFormat();
        EXPECT_EQ(out.pixelFormat, in.pixelFormat);
        // av_cmp_q returns 0 for equal values, so two fractions written differently still count as
        // the same rate.
        EXPECT_EQ(av_cmp_q(out.frameRate, in.frameRate), 0);
        EXPECT_EQ(av_cmp_q(out.sampleAspectRatio, AVRational{4, 3}), 0);
        // Compared with what the source reports, not with the table, so the row without colour
        // options checks that unset values stay as they are too.
        EXPECT_EQ(out.colorRange, in.colorRange);
        EXPECT_EQ(out.colorSpace, in.colorSpace);
        EXPECT_EQ(out.colorPrimaries, in.colorPrimaries);
        EXPECT_EQ(out.colorTransfer, in.colorTransfer);
        e2e::Decoded burnt = e2e::DecodeFile(output);
        e2e::Decoded plain = e2e::DecodeFile(source);
        ASSERT_EQ(burnt.frames.size(), plain.frames.size());
        ASSERT_GT(burnt.frames.size(), 25u);
        EXPECT_GT(e2e::Compare(plain.frames[25], burnt.frames[25], 60, 120, 40).count, 50)
            << "the cue shows at 0.83 s";
    }
}

// Chapters and soft subtitle tracks go where the container holds them; the
// rest is named, and the report lists both.
TEST_F(CommandsTest, ChaptersAndSubtitleTracksAreKeptWhereTheContainerHoldsThem) {
    const std::string source = dir_ + "/tracks.mkv";
    // With a time base of 1/1000 the numbers are milliseconds: two chapters of one second each,
    // together as long as the clip.
    e2e::WriteFile(dir_ + "/chapters.txt",
                   ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=One\n"
                   "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Two\n");
    // Inputs are mapped in order, the clip first, so its video and audio become streams 0 and 1
    // and the two subtitle tracks streams 2 and 3. The entries expected below use these numbers.
    ASSERT_EQ(e2e::RunProgram({"ffmpeg",
                               "-loglevel",
                               "error",
                               "-i",
                               clip_,
                               "-i",
                               kSrt,
                               "-i",
                               kAss,
                               "-i",
                               dir_ + "/chapters.txt",
                               "-map",
                               "0",
                               "-map",
                               "1",
                               "-map",
                               "2",
                               "-map_chapters",
                               "3",
                               "-c:v",
                               "copy",
                               "-c:a",
                               "copy",
                               "-c:s:0",
                               "srt",
                               "-c:s:1",
                               "ass",
                               "-metadata:s:s:0",
                               "language=eng",
                               "-metadata:s:s:1",
                               "title=Signs",
                               "-y",
                               source})
                  .status,
              0);
    // Entries as they stand in the JSON report, outer quotes included. A quote inside an entry is
    // escaped there, hence the backslashes around Signs.
    const std::string subrip = R"x("subtitle #2 (subrip, eng)")x";
    const std::string ass = R"x("subtitle #3 (ass, \"Signs\")")x";
    const std::string chapters = R"x("2 chapters")x";
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::string> inProbe;
        std::vector<std::string> kept, dropped;
    } cases[] = {
        {"out.mkv",
         {"--encoder", "ffv1"},
         {"codec_name=subrip", "codec_name=ass", "TAG:title=Signs", "TAG:title=Two"},
         {subrip, ass, chapters},
         {}},
        // Text tracks are kept in MP4 as its own text codec.
        {"out.mp4", {}, {"TAG:title=Two", "codec_name=mov_text"}, {subrip, ass, chapters}, {}},
        {"segment.mkv", {"--encoder", "ffv1", "--start", "1"}, {}, {}, {subrip, ass, chapters}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = dir_ + "/" + c.name;
        std::vector<std::string> args = {"burn", source,     kSrt,
                                         output, "--report", dir_ + "/report.json"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const e2e::RunResult run = e2e::RunHost(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string probe =
            e2e::RunProgram({"ffprobe", "-v", "error", "-show_streams", "-show_chapters", output})
                .out;
        for (const std::string& expected : c.inProbe)
            EXPECT_NE(probe.find(expected), std::string::npos) << expected << "\n" << probe;
        // Each case writes its report to the same path, so it has to be read before the next run.
        const std::string report = e2e::ReadFile(dir_ + "/report.json");
        // The report's "kept": [...] or "dropped": [...], one line each.
        const auto line = [&report](const std::string& key) {
            // Cuts from the key to the end of its line. A missing key gives an empty string, which
            // fails the checks below with the report printed, where substr from npos would throw.
            const size_t at = report.find("\"" + key + "\": [");
            return at == std::string::npos ? std::string()
                                           : report.substr(at, report.find('\n', at) - at);
        };
        for (const std::string& entry : c.kept)
            EXPECT_NE(line("kept").find(entry), std::string::npos) << entry << "\n" << report;
        for (const std::string& entry : c.dropped)
            EXPECT_NE(line("dropped").find(entry), std::string::npos) << entry << "\n" << report;
        // An empty list has to match exactly, so an entry nobody expected fails the test too.
        if (c.dropped.empty()) {
            EXPECT_EQ(line("dropped"), "\"dropped\": [],");
        }
        // Takes the part of the entry between its opening quote and the next bracket or quote:
        // "subtitle #2 " from the first, "2 chapters" from the last. The messages need only name
        // what was dropped, not repeat the report's wording.
        for (const std::string& entry : c.dropped)
            EXPECT_NE(run.err.find(entry.substr(1, entry.find_first_of("(\"", 1) - 1)),
                      std::string::npos)
                << run.err;
    }
}

TEST_F(CommandsTest, RotatedVideoIsBurntUpright) {
    for (const char* rotate : {"90", "180", "270"}) {
        SCOPED_TRACE(rotate);
        // A lossless stream with a rotation in its metadata, and the same
        // frames as ffmpeg turns them for showing.
        std::string coded = dir_ + "/coded.mp4";
        std::string rotated = dir_ + "/rotated.mp4";
        std::string upright = dir_ + "/upright.mkv";
        std::string encode =
            "ffmpeg -loglevel error -f lavfi -i testsrc2=size=160x120:rate=25:"
            "duration=1 -c:v libx264 -qp 0 -preset ultrafast -y " +
            coded;
        ASSERT_EQ(std::system(encode.c_str()), 0);
        // The rotation tag is written only when the stream is copied.
        std::string tag = "ffmpeg -loglevel error -i " + coded +
                          " -c copy -metadata:s:v rotate=" + rotate + " -y " + rotated;
        ASSERT_EQ(std::system(tag.c_str()), 0);
        // ffmpeg applies the rotation when it decodes, so this file holds frames already turned
        // and serves as the reference.
        ASSERT_EQ(
            std::system(
                ("ffmpeg -loglevel error -i " + rotated + " -c:v ffv1 -y " + upright).c_str()),
            0);
        // Both files are burnt with the late cue, so turned and reference frames have been through
        // the same steps before they are compared.
        for (const std::string& source : {rotated, upright})
            ASSERT_EQ(
                e2e::RunHost({"burn", source, kLate, source + ".plain.mkv", "--encoder", "ffv1"})
                    .status,
                0);
        ASSERT_EQ(
            e2e::RunHost({"burn", rotated, kSrt, dir_ + "/burnt.mkv", "--encoder", "ffv1"}).status,
            0);
        e2e::Decoded ours = e2e::DecodeFile(rotated + ".plain.mkv");
        e2e::Decoded theirs = e2e::DecodeFile(upright + ".plain.mkv");
        e2e::Decoded burnt = e2e::DecodeFile(dir_ + "/burnt.mkv");
        ASSERT_EQ(ours.frames.size(), 25u);
        ASSERT_EQ(theirs.frames.size(), 25u);
        ASSERT_EQ(burnt.frames.size(), 25u);
        const e2e::DecodedFrame& frame = ours.frames[20];
        // A quarter turn swaps the sides of the 160x120 picture; a half turn keeps them.
        EXPECT_EQ(frame.width, std::string(rotate) == "180" ? 160 : 120);
        // Exact equality can be asked because every encode on the way is lossless: x264 with -qp 0
        // and FFV1.
        EXPECT_EQ(e2e::Compare(frame, theirs.frames[20], 0, frame.height, 0).count, 0);
        // Frame 20 is at 0.8 s, inside the cue. Text drawn before a half turn would end up at the
        // top and leave this lower half unchanged.
        EXPECT_GT(e2e::Compare(frame, burnt.frames[20], frame.height / 2, frame.height, 40).count,
                  50)
            << "the text stands at the bottom of the upright picture";
    }
}

TEST(HelpTest, EveryCommandExplainsItselfAndThePluginOptions) {
    e2e::RunResult top = e2e::RunHost({"--help"});
    EXPECT_EQ(top.status, 0);
    for (const char* text : {"burn", "preview", "cues", "demo", "-lwidth PIXELS"})
        EXPECT_NE(top.out.find(text), std::string::npos) << text;
    for (const char* command : {"burn", "preview", "demo"}) {
        e2e::RunResult help = e2e::RunHost({command, "--help"});
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_NE(help.out.find(std::string("usage: subburn ") + command), std::string::npos);
    }
    e2e::RunResult burn = e2e::RunHost({"burn", "--help"});
    for (const char* text : {"--crf", "--preset", "--encoder", "--pix-fmt", "--plugin", "--quiet",
                             "--verbose", "-fn NAME", "(default Tahoma)", "-lwidth",
                             "(default 700)", "-alpha", "-italic", "-fy", "-fh"})
        EXPECT_NE(burn.out.find(text), std::string::npos) << text;
    e2e::RunResult bare = e2e::RunHost({});
    // A call without a command counts as a usage error: status 2 and the usage on stderr, whereas
    // help that was asked for goes to stdout with status 0.
    EXPECT_EQ(bare.status, 2);
    EXPECT_NE(bare.err.find("usage: subburn"), std::string::npos);
}

}  // namespace
