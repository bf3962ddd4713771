// Lossless burns of generated clips in several pixel formats: frames
// without text come out bit for bit as they were decoded, frames with text
// differ only where the text is.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
}

#include "e2e_support.h"
#include "host/media/ffmpeg_handles.h"
#include "host/media/input_video.h"
#include "host/media/test_pattern.h"
#include "support/test_paths.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFrames = 50;  // 2 s at 25 fps
// The fixture's cue runs from 0.6 s to 1.4 s: frames 15 to 34 show it, and
// frame 35, at its end, may.
constexpr int kFirstCueFrame = 15;
constexpr int kLastCueFrame = 35;
// Columns at either edge that the centred two-line cue never reaches.
constexpr int kClearColumns = 40;

// A decoded frame in its own pixel format, planes packed one after the
// other with rows of exactly their bytes.
struct RawFrame {
    AVPixelFormat format;
    std::vector<uint8_t> bytes;
};

std::vector<RawFrame> DecodeRaw(const std::string& path) {
    std::vector<RawFrame> frames;
    InputVideo input(path);
    PacketPtr packet = MakePacket();
    FramePtr frame = MakeFrame();
    auto drain = [&] {
        while (input.ReceiveFrame(frame.get())) {
            const auto format = static_cast<AVPixelFormat>(frame->format);
            const int size = av_image_get_buffer_size(format, frame->width, frame->height, 1);
            RawFrame raw{format, std::vector<uint8_t>(static_cast<size_t>(size))};
            av_image_copy_to_buffer(raw.bytes.data(), size, frame->data, frame->linesize, format,
                                    frame->width, frame->height, 1);
            frames.push_back(std::move(raw));
            av_frame_unref(frame.get());
        }
    };
    while (input.ReadPacket(packet.get())) {
        if (packet->stream_index == input.videoIndex()) {
            input.SendToDecoder(packet.get());
            drain();
        }
        av_packet_unref(packet.get());
    }
    input.SendToDecoder(nullptr);
    drain();
    return frames;
}

// Where two frames of the same format differ: the first and last pixel row
// holding a changed byte, and whether any byte changed within the clear
// columns at the left and right edges.
struct Change {
    int firstRow = kHeight;
    int lastRow = -1;
    bool atEdges = false;
};

Change Compare(const RawFrame& a, const RawFrame& b) {
    Change change;
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(a.format);
    uint8_t* planesA[4];
    uint8_t* planesB[4];
    int lines[4];
    av_image_fill_arrays(planesA, lines, a.bytes.data(), a.format, kWidth, kHeight, 1);
    av_image_fill_arrays(planesB, lines, const_cast<uint8_t*>(b.bytes.data()), b.format, kWidth,
                         kHeight, 1);
    for (int plane = 0; plane < av_pix_fmt_count_planes(a.format); ++plane) {
        const int shiftY = (plane == 1 || plane == 2) ? desc->log2_chroma_h : 0;
        const int shiftX = (plane == 1 || plane == 2) ? desc->log2_chroma_w : 0;
        const int bytesPerColumn = lines[plane] / AV_CEIL_RSHIFT(kWidth, shiftX);
        for (int row = 0; row < AV_CEIL_RSHIFT(kHeight, shiftY); ++row) {
            for (int at = 0; at < lines[plane]; ++at) {
                const size_t i = static_cast<size_t>(row) * lines[plane] + at;
                if (planesA[plane][i] == planesB[plane][i]) continue;
                change.firstRow = std::min(change.firstRow, row << shiftY);
                change.lastRow = std::max(change.lastRow, row << shiftY);
                const int column = (at / bytesPerColumn) << shiftX;
                if (column < kClearColumns || column >= kWidth - kClearColumns)
                    change.atEdges = true;
            }
        }
    }
    return change;
}

TEST(LosslessBurnTest, OnlyTheTextChangesThePicture) {
    av_log_set_level(AV_LOG_ERROR);
    const std::string dir = testpaths::MakeTempDir();
    for (const char* pixelFormat :
         {"yuv420p", "yuv422p10le", "yuv444p", "yuv410p", "gbrp10le", "bgr0", "gray"}) {
        SCOPED_TRACE(pixelFormat);
        const std::string source = dir + "/source.mkv";
        const std::string output = dir + "/burnt.mkv";
        TestPattern pattern;
        pattern.width = kWidth;
        pattern.height = kHeight;
        pattern.frames = kFrames;
        pattern.withAudio = false;
        pattern.encoder.encoder = "ffv1";
        pattern.encoder.pixelFormat = pixelFormat;
        WriteTestPattern(source, pattern);
        e2e::RunResult run = e2e::RunHost({"burn", source, testpaths::Fixture("host/cue.srt"),
                                           output, "--encoder", "ffv1", "--quiet"});
        ASSERT_EQ(run.status, 0) << run.err;

        const std::vector<RawFrame> before = DecodeRaw(source);
        const std::vector<RawFrame> after = DecodeRaw(output);
        ASSERT_EQ(before.size(), static_cast<size_t>(kFrames));
        ASSERT_EQ(after.size(), before.size());
        ASSERT_STREQ(av_get_pix_fmt_name(before[0].format), pixelFormat);
        for (int i = 0; i < kFrames; ++i) {
            ASSERT_EQ(after[i].format, before[i].format);
            const bool withText = i >= kFirstCueFrame && i <= kLastCueFrame;
            if (!withText) {
                EXPECT_TRUE(after[i].bytes == before[i].bytes) << "frame " << i << " changed";
                continue;
            }
            const Change change = Compare(before[i], after[i]);
            EXPECT_GE(change.firstRow, kHeight / 2) << "frame " << i << " changed above the text";
            if (i < kLastCueFrame) {
                EXPECT_GT(change.lastRow, change.firstRow) << "frame " << i << " shows no text";
            }
            EXPECT_FALSE(change.atEdges) << "frame " << i << " changed beside the text";
        }
        unlink(source.c_str());
        unlink(output.c_str());
    }
    rmdir(dir.c_str());
}

}  // namespace
