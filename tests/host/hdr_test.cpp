// HDR video end to end: PQ and HLG sources keep their range and levels by
// default, and their subtitles are drawn at reference white.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mastering_display_metadata.h>
}

#include "e2e_support.h"
#include "support/test_paths.h"

namespace {

// Builds one-second dark HDR and SDR clips with ffmpeg, burns subtitles into them with the host
// program, and checks the results in two ways. Brightness is checked by decoding one frame to raw
// 10-bit samples and taking its largest luma code. Colour tags, codec and light levels are checked
// by searching ffprobe's text. For the second kind, the clip is first remuxed through libavformat
// so that its container carries mastering and content light records. Each test works in its own
// temporary directory, which the fixture creates and removes.
struct InputCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
// Freeing an output context does not close its file, so pb is closed first. It is still null when
// an assertion returns before avio_open.
struct OutputCloser {
    void operator()(AVFormatContext* f) const {
        if (f && f->pb) avio_closep(&f->pb);
        avformat_free_context(f);
    }
};

// Copies the Matroska file `from` to `to` packet by packet, its video
// stream carrying mastering display and content light levels as the
// container's record, the way authoring tools write them.
void RemuxWithHdrLevels(const std::string& from, const std::string& to) {
    AVFormatContext* raw = nullptr;
    ASSERT_EQ(avformat_open_input(&raw, from.c_str(), nullptr, nullptr), 0);
    // Ownership is taken only after the open succeeded; from here an early return by any ASSERT
    // closes the input.
    std::unique_ptr<AVFormatContext, InputCloser> in(raw);
    ASSERT_GE(avformat_find_stream_info(in.get(), nullptr), 0);
    AVFormatContext* rawOut = nullptr;
    ASSERT_GE(avformat_alloc_output_context2(&rawOut, nullptr, "matroska", to.c_str()), 0);
    std::unique_ptr<AVFormatContext, OutputCloser> out(rawOut);
    AVStream* stream = avformat_new_stream(out.get(), nullptr);
    ASSERT_NE(stream, nullptr);
    ASSERT_GE(avcodec_parameters_copy(stream->codecpar, in->streams[0]->codecpar), 0);
    // Only a hint to the muxer, which may choose another time base when it writes the header.
    stream->time_base = in->streams[0]->time_base;
    AVMasteringDisplayMetadata* display = av_mastering_display_metadata_alloc();
    // Red, green and blue as x, y pairs in units of 1/50000: red is 34000/50000 = 0.68 and
    // 16000/50000 = 0.32.
    const int primaries[3][2] = {{34000, 16000}, {13250, 34500}, {7500, 3000}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) display->display_primaries[i][j] = {primaries[i][j], 50000};
    display->white_point[0] = {15635, 50000};
    display->white_point[1] = {16450, 50000};
    // In cd/m²: a peak of 1000 and a black level of 50/10000 = 0.005.
    display->max_luminance = {1000, 1};
    display->min_luminance = {50, 10000};
    // Readers of this structure ignore the chromaticities and luminances unless these flags are
    // set.
    display->has_primaries = display->has_luminance = 1;
    // On success the stream owns the buffer, so it is not freed here. Both records must be
    // attached before the header is written, because Matroska stores them in its track header.
    ASSERT_EQ(av_stream_add_side_data(stream, AV_PKT_DATA_MASTERING_DISPLAY_METADATA,
                                      reinterpret_cast<uint8_t*>(display), sizeof(*display)),
              0);
    size_t lightSize = 0;
    AVContentLightMetadata* light = av_content_light_metadata_alloc(&lightSize);
    light->MaxCLL = 1000;
    light->MaxFALL = 400;
    ASSERT_EQ(av_stream_add_side_data(stream, AV_PKT_DATA_CONTENT_LIGHT_LEVEL,
                                      reinterpret_cast<uint8_t*>(light), lightSize),
              0);
    ASSERT_GE(avio_open(&out->pb, to.c_str(), AVIO_FLAG_WRITE), 0);
    ASSERT_GE(avformat_write_header(out.get(), nullptr), 0);
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(in.get(), packet) >= 0) {
        if (packet->stream_index == 0) {
            // Reads the output time base after the header was written, when it is final; rescaling
            // to the earlier hint could give wrong times.
            av_packet_rescale_ts(packet, in->streams[0]->time_base, stream->time_base);
            EXPECT_GE(av_interleaved_write_frame(out.get(), packet), 0);
        }
        // Releases packets of other streams. A written packet is already blank, since the
        // interleaving writer takes over its reference, and unreferencing it again does nothing.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    ASSERT_GE(av_write_trailer(out.get()), 0);
}

class HdrTest : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = testpaths::MakeTempDir(); }
    void TearDown() override {
        // Removes plain files only; a subdirectory left by a test would make the rmdir fail
        // unnoticed.
        for (const std::string& name : e2e::ListDirectory(dir_)) unlink(Path(name).c_str());
        rmdir(dir_.c_str());
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // One second of dark 10-bit video in `transfer`, lossless.
    std::string MakeSource(const std::string& name, const std::string& transfer) {
        const std::string path = Path(name);
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value. The picture is nearly black so that subtitle white is the brightest thing in it.
        EXPECT_EQ(
            e2e::RunProgram({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i",
                             "color=c=0x101010:size=320x240:rate=25:d=1", "-pix_fmt", "yuv420p10le",
                             "-c:v", "ffv1", "-color_trc", transfer, "-color_primaries", "bt2020",
                             "-colorspace", "bt2020nc", "-y", path})
                .status,
            0);
        return path;
    }
    // The largest luma code value of frame 15 (inside the fixture's cue),
    // at 10 bits.
    int BrightestLuma(const std::string& video) {
        const std::string raw = Path("frame.yuv");
        EXPECT_EQ(e2e::RunProgram({"ffmpeg", "-loglevel", "error", "-i", video, "-vf",
                                   "select=eq(n\\,15)", "-frames:v", "1", "-f", "rawvideo",
                                   "-pix_fmt", "yuv420p10le", "-y", raw})
                      .status,
                  0);
        const std::string bytes = e2e::ReadFile(raw);
        int brightest = 0;
        // The luma plane comes first, 320 x 240 samples of two bytes, so stopping at 153600 bytes
        // keeps chroma out of the maximum. Samples are little-endian: bytes 0x3C, 0x02 give 60 +
        // 512 = 572. An empty file gives 0.
        for (size_t i = 0; i + 1 < std::min<size_t>(bytes.size(), 320 * 240 * 2); i += 2)
            brightest = std::max(brightest, static_cast<unsigned char>(bytes[i]) |
                                                (static_cast<unsigned char>(bytes[i + 1]) << 8));
        return brightest;
    }
    // What ffprobe says of the first video stream and its first frame.
    std::string Probe(const std::string& video) {
        // The interval stops reading after one packet. Stream and frame sections land in the same
        // text, so a search covers both.
        return e2e::RunProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_streams",
                                "-show_frames", "-read_intervals", "%+#1", video})
            .out;
    }
    std::string dir_;
};

const std::string kCue = testpaths::Fixture("host/cue.srt");

// Text white sits at 203 cd/m²: about 58 % of the PQ signal (code 572 of
// 10-bit narrow range) and 75 % of HLG's (721); SDR video keeps peak white.
TEST_F(HdrTest, SubtitleWhiteIsDrawnAtReferenceWhite) {
    // Codes follow 10-bit narrow range, 64 + 876 x signal: HLG's 0.75 gives 721.
    struct Case {
        const char* transfer;
        std::vector<std::string> options;
        int code;
        bool noted;                              // the run says at which level it draws
        const char* subtitles = "host/cue.srt";  // a fixture
    } cases[] = {
        {"smpte2084", {}, 572, true},
        {"arib-std-b67", {}, 721, true},
        {"bt709", {}, 936, false},
        {"smpte2084", {"--hdr-white", "100"}, 510, true},
        {"smpte2084", {"-white", "100"}, 936, false},
        // ASS drawn with its own styles.
        {"smpte2084", {}, 572, true, "host/cue.ass"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.transfer) + " " + c.subtitles + " " +
                     ::testing::PrintToString(c.options));
        const std::string source = MakeSource("source.mkv", c.transfer);
        // Every case reuses this name, so the burn has to replace an output that already exists.
        const std::string output = Path("out.mkv");
        std::vector<std::string> args = {"burn",      source,       testpaths::Fixture(c.subtitles),
                                         output,      "--encoder",  "ffv1",
                                         "--pix-fmt", "yuv420p10le"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const e2e::RunResult run = e2e::RunHost(args);
        ASSERT_EQ(run.status, 0) << run.err;
        // FFV1 at the source's own depth adds no coding error; the tolerance covers rounding, so
        // 572 accepts 568 to 576.
        EXPECT_NEAR(BrightestLuma(output), c.code, 4);
        // Comparing two booleans also fails a case that prints the note when it should not.
        EXPECT_EQ(run.err.find("subtitle white is drawn at") != std::string::npos, c.noted)
            << run.err;
    }
}

TEST_F(HdrTest, HdrSourcesBecomeHevcMain10WithTheirLevels) {
    // A failed ASSERT inside the helper ends only the helper; this test would still go on to the
    // burn.
    RemuxWithHdrLevels(MakeSource("plain.mkv", "smpte2084"), Path("source.mkv"));
    const e2e::RunResult run = e2e::RunHost({"burn", Path("source.mkv"), kCue, Path("out.mkv")});
    ASSERT_EQ(run.status, 0) << run.err;
    // A note, as the host's other notes are, which --quiet silences.
    EXPECT_NE(run.err.find("subburn: HDR video (PQ): encoded as HEVC Main10 with libx265"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("repeat-headers"), std::string::npos) << run.err;
    const e2e::RunResult quiet =
        e2e::RunHost({"burn", Path("source.mkv"), kCue, Path("quiet.mkv"), "--quiet"});
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    const std::string probe = Probe(Path("out.mkv"));
    for (const char* expected :
         {"codec_name=hevc", "profile=Main 10", "pix_fmt=yuv420p10le", "color_transfer=smpte2084",
          "color_primaries=bt2020", "color_space=bt2020nc",
          // the container's record
          "side_data_type=Mastering display metadata", "max_luminance=1000/1",
          "side_data_type=Content light level metadata", "max_content=1000", "max_average=400",
          // and the frames' own, from the HEVC stream
          "red_x=34000/50000", "min_luminance=50/10000"}) {
        EXPECT_NE(probe.find(expected), std::string::npos) << expected << "\n" << probe;
    }
    // --encoder and --pix-fmt still choose.
    const e2e::RunResult chosen = e2e::RunHost(
        {"burn", Path("source.mkv"), kCue, Path("h264.mkv"), "--encoder", "libx264", "--quiet"});
    ASSERT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_NE(Probe(Path("h264.mkv")).find("codec_name=h264"), std::string::npos);
    const e2e::RunResult eightBit = e2e::RunHost(
        {"burn", Path("source.mkv"), kCue, Path("8bit.mkv"), "--pix-fmt", "yuv420p", "--quiet"});
    ASSERT_EQ(eightBit.status, 0) << eightBit.err;
    // The newline matters: without it, yuv420p would also match the start of yuv420p10le.
    EXPECT_NE(Probe(Path("8bit.mkv")).find("pix_fmt=yuv420p\n"), std::string::npos);
}

}  // namespace
