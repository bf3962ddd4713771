// Damaged timestamps in an input: a frame or an audio packet whose time is
// far off its stream's timeline must not end the run or scatter the rest.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e_support.h"
#include "host/media/input_video.h"
#include "host/media/output_video.h"
#include "support/test_paths.h"

namespace {

TEST(DamagedTimesTest, StrayTimesAreMendedOrLeftOut) {
    std::string dir = testpaths::MakeTempDir();
    std::string source = dir + "/source.mkv";
    std::string output = dir + "/output.mkv";
    e2e::MakeClip(source, 160, 120, 50, true);
    e2e::Decoded before = e2e::DecodeFile(source);
    {
        InputVideo input(source);
        OutputVideo out(output, output, "");
        EncoderSettings ffv1;
        ffv1.encoder = "ffv1";
        out.AddVideo(input.videoFormat(), ffv1);
        out.AddAudioFrom(input.format());
        out.Start();
        PacketPtr packet = MakePacket();
        FramePtr frame = MakeFrame();
        int audioPackets = 0;
        int frames = 0;
        const int64_t tenMinutes = 600;
        while (input.ReadPacket(packet.get())) {
            AVRational tb = input.format()->streams[packet->stream_index]->time_base;
            if (packet->stream_index != input.videoIndex()) {
                if (++audioPackets == 10) {  // one audio packet ten minutes off
                    packet->pts += av_rescale_q(tenMinutes, AVRational{1, 1}, tb);
                    packet->dts += av_rescale_q(tenMinutes, AVRational{1, 1}, tb);
                }
                if (audioPackets == 20) packet->dts = packet->pts = 0;  // one back at the start
                out.WriteInputPacket(packet.get());
            } else {
                input.SendToDecoder(packet.get());
                while (input.ReceiveFrame(frame.get())) {
                    if (++frames == 20) {
                        frame->pts += av_rescale_q(tenMinutes, {1, 1}, tb);
                        frame->best_effort_timestamp = frame->pts;
                    }
                    if (frames == 30) frame->pts = frame->best_effort_timestamp = AV_NOPTS_VALUE;
                    out.WriteVideo(frame.get());
                    av_frame_unref(frame.get());
                }
            }
            av_packet_unref(packet.get());
        }
        input.SendToDecoder(nullptr);
        while (input.ReceiveFrame(frame.get())) {
            out.WriteVideo(frame.get());
            av_frame_unref(frame.get());
        }
        out.Finish();
        EXPECT_EQ(out.droppedAudioPackets(), 2);
    }
    e2e::Decoded after = e2e::DecodeFile(output);
    ASSERT_EQ(after.frames.size(), before.frames.size());
    for (size_t i = 0; i < after.frames.size(); ++i)
        EXPECT_EQ(after.frames[i].timeUs, before.frames[i].timeUs) << "frame " << i;
    ASSERT_EQ(after.audioPackets.size(), 1u);
    EXPECT_EQ(after.audioPackets[0], before.audioPackets[0] - 2);
    for (const std::string& name : e2e::ListDirectory(dir)) unlink((dir + "/" + name).c_str());
    rmdir(dir.c_str());
}

}  // namespace

namespace {

// A transport stream with one keyframe's packet lost: the decoder gives
// frames of the broken group out of order between the next group's. The
// burn leaves those out and keeps every other frame at its source's time;
// timing them anew shifted every later frame a step off its picture.
TEST(DamagedTimesTest, ALostKeyframeLeavesALaterFrameAtItsTime) {
    const std::string dir = testpaths::MakeTempDir();
    const std::string whole = dir + "/whole.ts";
    const std::string damaged = dir + "/damaged.ts";
    const std::string output = dir + "/output.mkv";
    ASSERT_EQ(e2e::RunProgram({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i",
                               "testsrc2=size=320x240:rate=25:duration=4", "-c:v", "libx264", "-g",
                               "12", "-bf", "2", "-y", whole})
                  .status,
              0);
    // The fifth packet that starts a group, in file order.
    ASSERT_EQ(e2e::RunProgram({"ffmpeg", "-loglevel", "error", "-i", whole, "-c", "copy", "-bsf:v",
                               "noise=drop=key*eq(n\\,48)", "-y", damaged})
                  .status,
              0);
    // A cue long after the clip: the frames are burnt untouched.
    const std::string late = dir + "/late.srt";
    e2e::WriteFile(late, "1\n01:00:00,000 --> 01:00:01,000\nlate\n");
    const e2e::RunResult run =
        e2e::RunHost({"burn", damaged, late, output, "--encoder", "ffv1", "--quiet", "--no-audio"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The source's frames in the order decoded, without those timed before
    // a frame already shown.
    std::vector<e2e::DecodedFrame> source;
    for (e2e::DecodedFrame& frame : e2e::DecodeFile(damaged).frames)
        if (source.empty() || frame.timeUs > source.back().timeUs) source.push_back(frame);
    const e2e::Decoded burnt = e2e::DecodeFile(output);
    ASSERT_EQ(burnt.frames.size(), source.size());
    // Each frame at its source's time, and past the damaged group the very
    // picture the source shows then.
    for (size_t i = 0; i < source.size(); ++i) {
        EXPECT_EQ(burnt.frames[i].timeUs - burnt.frames[0].timeUs,
                  source[i].timeUs - source[0].timeUs)
            << "frame " << i;
        if (i >= source.size() * 3 / 4) {
            EXPECT_EQ(burnt.frames[i].crc, source[i].crc) << "frame " << i;
        }
    }
}

}  // namespace
