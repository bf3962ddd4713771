// What a burn with no encoder options writes: files every player plays
// (H.264 or VP9 in 8-bit 4:2:0 at an even size, audio the container takes),
// with the source's colours and its subtitles, from awkward sources: odd
// sizes, 10-bit, 4:4:4, RGB, a size change midway. Outputs that cannot hold
// video are refused, and previews are PNG or JPEG by their name.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "e2e_support.h"
#include "host/media/input_video.h"
#include "support/test_paths.h"

namespace {

// At the 25 frames a second used here, the cue covers frames 15 to 34.
const std::string kCue = testpaths::Fixture("host/cue.srt");  // 0.6 s to 1.4 s
const char kLosslessX264[] = "-c:v libx264 -qp 0 -preset ultrafast";

// Keeps all files of a test in one fresh directory. Unlike a fixture with a ready clip it makes no
// source, since each test needs its own kind of awkward input.
class DefaultOutputTest : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = testpaths::MakeTempDir(); }
    void TearDown() override {
        for (const std::string& name : e2e::ListDirectory(dir_))
            unlink((dir_ + "/" + name).c_str());
        rmdir(dir_.c_str());
    }
    // Runs ffmpeg with `arguments` writing `name` in the test's directory.
    std::string Make(const std::string& name, const std::string& arguments) {
        std::string path = dir_ + "/" + name;
        std::string command = "ffmpeg -loglevel error -y " + arguments + " " + path;
        // ASSERT cannot be used in a function that returns a value, so a failed command is only
        // recorded here and the path is returned regardless. Tests check HasFailure before they
        // rely on the file.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }
    // A stream whose frame size changes at 1 s: two MPEG-TS parts of the
    // lavfi `source` (its size last) encoded with `encoder`, joined.
    std::string SizeChange(const std::string& source, const char* firstSize, const char* secondSize,
                           const std::string& encoder) {
        // The source text ends in size=, so the size and the remaining options are simply
        // appended. The second part's times are moved on by 1 s, where the first part ends, and
        // MPEG-TS parts can be joined byte by byte.
        const std::string part = "-f lavfi -i " + source;
        const std::string first =
            Make("first.ts", part + firstSize + ":rate=25:duration=1 " + encoder);
        const std::string second = Make("second.ts", part + secondSize + ":rate=25:duration=1 " +
                                                         encoder + " -output_ts_offset 1");
        const std::string joined = dir_ + "/joined.ts";
        EXPECT_EQ(std::system(("cat " + first + " " + second + " > " + joined).c_str()), 0);
        return joined;
    }
    std::string dir_;
};

struct Rgb {
    int r, g, b;
};

// Frame `index` of `path` as ffmpeg shows it: RGB, converted as its colour
// tags say. Empty when it cannot be read.
std::vector<uint8_t> RgbFrame(const std::string& path, int index, int width, int height) {
    // The backslash before the comma reaches ffmpeg, where it keeps the comma inside the
    // expression eq(n,index) instead of ending the filter. The frame comes out as raw bytes with
    // no header or padding.
    std::string command = "ffmpeg -loglevel error -i " + path + " -vf \"select=eq(n\\," +
                          std::to_string(index) +
                          "),scale=flags=accurate_rnd+full_chroma_int\" -frames:v 1 "
                          "-pix_fmt rgb24 -f rawvideo - 2>/dev/null";
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    size_t got = std::fread(rgb.data(), 1, rgb.size(), pipe);
    pclose(pipe);
    // A short read means that the frame does not exist or the given size is too large. Clearing
    // the buffer lets callers test for empty instead of using half a picture. Width and height
    // must be those of the real picture.
    if (got != rgb.size()) rgb.clear();
    return rgb;
}

// The mean colour of the 8x8 block centred at (x, y).
Rgb MeanAt(const std::vector<uint8_t>& rgb, int width, int x, int y) {
    // The block runs from 4 before the centre to 3 after it, 64 pixels in all: (80, 30) reads
    // columns 76 to 83 and rows 26 to 33. Nothing is checked against the edges, so callers must
    // stay clear of them.
    long sum[3] = {};
    for (int dy = -4; dy < 4; ++dy)
        for (int dx = -4; dx < 4; ++dx)
            for (int c = 0; c < 3; ++c)
                sum[c] += rgb[(static_cast<size_t>(y + dy) * width + (x + dx)) * 3 + c];
    return {static_cast<int>(sum[0] / 64), static_cast<int>(sum[1] / 64),
            static_cast<int>(sum[2] / 64)};
}

// Near-white pixels (the default text colour) in rows [top, height).
int WhitePixels(const std::vector<uint8_t>& rgb, int width, int height, int top) {
    int count = 0;
    for (int y = top; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            // All three channels must pass 200. The plain colours burnt in these tests cannot
            // count as text: 0x3060C0 reaches only 192 in blue, and 0xFD0000 is bright in red
            // alone.
            if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++count;
        }
    return count;
}

std::string PixelFormatName(int format) {
    // The name is null for a format the library does not know, and a string must not be built from
    // a null pointer.
    const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(format));
    return name ? name : "none";
}

TEST_F(DefaultOutputTest, DefaultBurnsPlayEverywhereWithTheSourcesColours) {
    // 1.2 s of one colour in `format` at `size` (the colour source itself
    // makes only even sizes), with a FLAC tone unless `silent`.
    auto solid = [](const char* colour, const char* size, const char* format, const char* codec,
                    bool silent = false) {
        // The silent flag has to drop the tone and its codec together. At 25 frames a second, 1.2
        // s make 30 frames, numbered 0 to 29.
        return std::string("-f lavfi -i color=c=") + colour + ":size=320x240" +
               ":rate=25:duration=1.2" + (silent ? "" : " -f lavfi -i sine=duration=1.2") +
               " -vf scale=" + size + ",format=" + format + " -c:v " + codec +
               (silent ? "" : " -c:a flac");
    };
    const std::string joined =
        SizeChange("color=c=0xFD0000:size=", "320x240", "480x200", kLosslessX264);
    ASSERT_FALSE(HasFailure());

    // All sources are made while this table is filled, in the order of its rows. That is why the
    // second 4:4:4 row can name full.mkv, which the row before it creates.
    struct Case {
        const char* label;
        std::string source;  // empty: `joined`
        const char* output;
        std::vector<std::string> options;
        const char* codec;
        const char* pixelFormat;
        int width, height;
        const char* audio;  // empty: none
        const char* note;   // on stderr; empty: none expected
    } cases[] = {
        {"odd size",
         Make("odd.mkv", solid("0x3060C0", "161x121", "yuv444p", "ffv1")),
         "odd.mp4",
         {},
         "h264",
         "yuv420p",
         160,
         120,
         "aac",
         "cropped (160x120"},
        {"10-bit",
         Make("deep-out.mkv", solid("0x3060C0", "320:240", "yuv420p10le", "ffv1")),
         "deep.mkv",
         {},
         "h264",
         "yuv420p",
         320,
         240,
         "flac",
         "yuv420p10le (10-bit 4:2:0)"},
        {"4:4:4",
         Make("full.mkv", solid("0x3060C0", "320:240", "yuv444p", "ffv1")),
         "full.mov",
         {},
         "h264",
         "yuv420p",
         320,
         240,
         "aac",
         "yuv444p (8-bit 4:4:4)"},
        {"4:4:4 asked for",
         dir_ + "/full.mkv",
         "kept.mkv",
         {"--pix-fmt", "yuv444p"},
         "h264",
         "yuv444p",
         320,
         240,
         "flac",
         ""},
        {"RGB",
         Make("rgb.mov", solid("0xFD0000", "320:240", "rgb24", "png", true)),
         "rgb.mp4",
         {},
         "h264",
         "yuv420p",
         320,
         240,
         "",
         "rgb24 (8-bit RGB)"},
        {"10-bit odd into WebM",
         Make("deep-odd.mkv", solid("0x3060C0", "321:240", "yuv420p10le", "ffv1")),
         "deep-odd.webm",
         {},
         "vp9",
         "yuv420p",
         320,
         240,
         "opus",
         "last column is cropped"},
        {"size change",
         "",
         "joined-out.ts",
         {},
         "h264",
         "yuv420p",
         320,
         240,
         "",
         "changes to 480x200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string source = c.source.empty() ? joined : c.source;
        std::string output = dir_ + "/" + c.output;
        std::vector<std::string> args = {"burn", source, kCue, output, "--quiet"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        e2e::RunResult run = e2e::RunHost(args);
        ASSERT_EQ(run.status, 0) << run.err;
        // Notes about a changed format or size must appear in spite of --quiet. A case without a
        // note has to stay free of any 'encoded as' text.
        if (*c.note)
            EXPECT_NE(run.err.find(c.note), std::string::npos) << run.err;
        else
            EXPECT_EQ(run.err.find("encoded as"), std::string::npos) << run.err;

        InputVideo probe(output);
        const AVCodecParameters* par = probe.videoStream()->codecpar;
        EXPECT_STREQ(avcodec_get_name(par->codec_id), c.codec);
        EXPECT_EQ(PixelFormatName(par->format), c.pixelFormat);
        EXPECT_EQ(par->width, c.width);
        EXPECT_EQ(par->height, c.height);
        VideoFormat in = InputVideo(source).videoFormat();
        VideoFormat out = probe.videoFormat();
        // The display shape is width times sample aspect over height, with an unset sample aspect
        // taken as square.
        auto shape = [](const VideoFormat& f) {
            double sar = f.sampleAspectRatio.num > 0 ? av_q2d(f.sampleAspectRatio) : 1.0;
            return f.width * sar / f.height;
        };
        // Cropping 321 columns to 320 changes the shape by 0.3%, more than the 0.2% allowed, so
        // the output's sample aspect has to make up for the lost column.
        EXPECT_NEAR(shape(out), shape(in), shape(in) * 0.002) << "display aspect";
        e2e::Decoded decoded = e2e::DecodeFile(output);
        EXPECT_EQ(decoded.audioCodecs,
                  *c.audio ? std::vector<std::string>{c.audio} : std::vector<std::string>{});
        ASSERT_EQ(decoded.frames.size(), e2e::DecodeFile(source).frames.size());

        // Colours: the middle of the picture, clear of the text, as in the
        // source; the text shows during its cue, in both parts of a stream
        // that changes size.
        std::vector<uint8_t> before = RgbFrame(source, 5, in.width, in.height);
        ASSERT_FALSE(before.empty());
        // A third of the way down is clear of text at the bottom. It also lies inside the
        // letterboxed picture of the size-change case, so one spot serves all frames.
        Rgb colour = MeanAt(before, in.width, in.width / 2, in.height / 3);
        // Frames 5, 20 and 30 show at 0.2, 0.8 and 1.2 s: one before the cue and two inside it.
        // Sources of 1.2 s end at frame 29 and skip the last, so frame 30 tests the second part of
        // the joined stream.
        for (int index : {5, 20, 30}) {
            if (static_cast<size_t>(index) >= decoded.frames.size()) continue;
            SCOPED_TRACE("frame " + std::to_string(index));
            std::vector<uint8_t> after = RgbFrame(output, index, c.width, c.height);
            ASSERT_FALSE(after.empty());
            Rgb got = MeanAt(after, c.width, c.width / 2, c.height / 3);
            EXPECT_NEAR(got.r, colour.r, 5);
            EXPECT_NEAR(got.g, colour.g, 5);
            EXPECT_NEAR(got.b, colour.b, 5);
            int text = WhitePixels(after, c.width, c.height, c.height * 3 / 4);
            if (index == 5)
                EXPECT_EQ(text, 0);
            else
                EXPECT_GT(text, 100) << "no subtitle";
        }
    }
}

TEST_F(DefaultOutputTest, LaterFramesOfAnotherShapeAreLetterboxed) {
    const std::string joined =
        SizeChange("color=c=white:size=", "320x240", "480x200", kLosslessX264);
    ASSERT_FALSE(HasFailure());
    std::string output = dir_ + "/out.mkv";
    e2e::RunResult run =
        e2e::RunHost({"burn", joined, testpaths::Fixture("host/late_cue.srt"), output, "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    e2e::Decoded decoded = e2e::DecodeFile(output);
    ASSERT_EQ(decoded.frames.size(), 50u);
    // 480x200 shown at 320 wide is 133 high: bars of about 53 rows above
    // and below, the picture between them.
    const e2e::DecodedFrame& later = decoded.frames[40];
    // The lambda below uses 320 as the row length, so the size has to be certain before a pixel is
    // read.
    ASSERT_EQ(later.width, 320);
    ASSERT_EQ(later.height, 240);
    auto luma = [&](int x, int y) { return later.luma[static_cast<size_t>(y) * 320 + x]; };
    // Limited-range black is 16 and white 235, hence the limits 30 and 220. Rows 45 and 194 lie
    // about eight rows inside the bars, which leaves room for rounding and scaling blur at the
    // edges.
    for (int y : {0, 45, 194, 239}) EXPECT_LT(luma(160, y), 30) << "row " << y;
    for (int y : {60, 120, 180}) EXPECT_GT(luma(160, y), 220) << "row " << y;
    EXPECT_GT(decoded.frames[10].luma[0], 220) << "the first part fills the frame";
}

TEST_F(DefaultOutputTest, OutputsThatHoldNoVideoAreRefusedAndGifWorks) {
    std::string source = Make("clip.mkv",
                              "-f lavfi -i testsrc2=size=160x120:rate=25:duration=1 -f lavfi -i "
                              "sine=duration=1 -c:v ffv1 -c:a flac");
    struct Case {
        const char* output;
        int status;
        const char* message;
    } cases[] = {
        {"out.mp3", 1, "the mp3 format holds no video"},
        {"out.wav", 1, "the wav format holds no video"},
        {"out.png", 1, "subburn preview writes a single picture"},
        {"out.webm", 0, ""},
        {"out.gif", 0, "dropped: the gif container cannot hold it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        std::string output = dir_ + "/" + c.output;
        e2e::RunResult run = e2e::RunHost({"burn", source, kCue, output, "--quiet"});
        EXPECT_EQ(run.status, c.status) << run.err;
        // An empty message is found in any text, so this check says nothing about out.webm; its
        // status and frame count do.
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        if (c.status != 0) {
            EXPECT_NE(run.err.find(output), std::string::npos) << "names the file";
            EXPECT_FALSE(e2e::Exists(output));
        } else {
            EXPECT_EQ(e2e::DecodeFile(output).frames.size(), 25u);
        }
    }
    // An encoder asked for by name is not swapped for one the container takes; the run fails and
    // names the clash.
    e2e::RunResult wrong = e2e::RunHost(
        {"burn", source, kCue, dir_ + "/x264.webm", "--encoder", "libx264", "--quiet"});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.err.find("the webm format cannot hold h264 video"), std::string::npos)
        << wrong.err;
    // Counting the whole directory also catches temporary files and remains of the refused
    // outputs, which a check by name would miss.
    EXPECT_EQ(e2e::ListDirectory(dir_).size(), 3u) << "the source, out.webm and out.gif";
}

TEST_F(DefaultOutputTest, PreviewWritesPngOrJpegByItsName) {
    std::string source = Make("clip.mkv",
                              "-f lavfi -i color=c=0xFD0000:size=160x120:rate=25:"
                              "duration=2 -vf format=yuv444p -c:v ffv1");
    struct Case {
        // The extension is matched without regard to case, so p.JPEG is taken, while another
        // extension or none at all is refused.
        const char* name;
        const char* codec;  // empty: refused
    } cases[] = {
        {"p.png", "png"}, {"p.jpg", "mjpeg"}, {"p.JPEG", "mjpeg"}, {"p.bmp", ""}, {"p", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string output = dir_ + "/" + c.name;
        e2e::RunResult run = e2e::RunHost({"preview", source, kCue, "--at", "1", output});
        if (!*c.codec) {
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.err.find("pictures are written as .png or .jpg"), std::string::npos)
                << run.err;
            EXPECT_FALSE(e2e::Exists(output));
            continue;
        }
        ASSERT_EQ(run.status, 0) << run.err;
        InputVideo picture(output);
        EXPECT_STREQ(avcodec_get_name(picture.videoStream()->codecpar->codec_id), c.codec);
        std::vector<uint8_t> rgb = RgbFrame(output, 0, 160, 120);
        ASSERT_FALSE(rgb.empty());
        Rgb red = MeanAt(rgb, 160, 80, 30);
        // 0xFD is 253. The margin of 6 leaves room for the colour conversion and for JPEG's loss.
        EXPECT_NEAR(red.r, 253, 6);
        EXPECT_NEAR(red.g, 0, 6);
        EXPECT_NEAR(red.b, 0, 6);
        EXPECT_GT(WhitePixels(rgb, 160, 120, 90), 50) << "the subtitle shows";
    }
}

TEST_F(DefaultOutputTest, PreviewFindsFramesFarFromTheKeyFrameBeforeThem) {
    // MPEG-TS has no index: a seek lands anywhere, here after the only key
    // frame of each part.
    const std::string x264 = " -c:v libx264 -preset ultrafast -g 1000";
    // Four seconds make 100 frames, far fewer than the key frame interval of 1000. Reaching 3 s
    // therefore means decoding from the very start.
    std::string sparse =
        Make("sparse.ts", "-f lavfi -i testsrc2=size=160x120:rate=25:duration=4" + x264);
    const std::string joined = SizeChange("testsrc2=size=", "160x120", "240x100", x264);
    ASSERT_FALSE(HasFailure());
    // The frame shown is the last one at or before the time asked for: at 40 ms a frame, 3.91 s
    // falls between 3.88 and 3.92 and gives 3.88. In the joined stream 0.8 lies before the size
    // change and 1.2 after it.
    struct Case {
        std::string source;
        const char* at;
        const char* shown;
    } cases[] = {
        {sparse, "3", "the frame at 0:00:03.000"},
        {sparse, "3.91", "the frame at 0:00:03.880"},
        {joined, "0.8", "the frame at 0:00:00.800"},
        {joined, "1.2", "the frame at 0:00:01.200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " at " + c.at);
        e2e::RunResult run =
            e2e::RunHost({"preview", c.source, kCue, "--at", c.at, dir_ + "/p.png"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find(c.shown), std::string::npos) << run.err;
    }
}

}  // namespace
