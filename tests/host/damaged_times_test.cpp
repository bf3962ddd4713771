// Damaged timestamps in an input: a frame or an audio packet whose time is
// far off its stream's timeline must not end the run or scatter the rest.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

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
        // This scope closes the input and the output before the file is decoded again below.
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
                // The shift is 600 seconds converted to the stream's own time base. Packet 10
                // jumps ahead and packet 20 falls back to zero; both are to be left out, since
                // audio is copied packet by packet.
                if (++audioPackets == 10) {  // one audio packet ten minutes off
                    packet->pts += av_rescale_q(tenMinutes, AVRational{1, 1}, tb);
                    packet->dts += av_rescale_q(tenMinutes, AVRational{1, 1}, tb);
                }
                if (audioPackets == 20) packet->dts = packet->pts = 0;  // one back at the start
                out.WriteInputPacket(packet.get());
            } else {
                input.SendToDecoder(packet.get());
                // A packet may yield no frame or several, so the decoder is drained after each
                // one. Frame 20 gets a time ten minutes ahead and frame 30 none at all.
                while (input.ReceiveFrame(frame.get())) {
                    if (++frames == 20)
                        frame->best_effort_timestamp += av_rescale_q(tenMinutes, {1, 1}, tb);
                    if (frames == 30) frame->best_effort_timestamp = AV_NOPTS_VALUE;
                    out.WriteVideo(frame.get());
                    av_frame_unref(frame.get());
                }
            }
            av_packet_unref(packet.get());
        }
        // A null packet tells the decoder that the input has ended, which releases the frames it
        // still holds. Without this the output could lack its last frames.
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
    // Unlike the audio packets, the damaged video frames are kept, and each must come out at
    // exactly the time it had in the undamaged source.
    for (size_t i = 0; i < after.frames.size(); ++i)
        EXPECT_EQ(after.frames[i].timeUs, before.frames[i].timeUs) << "frame " << i;
    ASSERT_EQ(after.audioPackets.size(), 1u);
    EXPECT_EQ(after.audioPackets[0], before.audioPackets[0] - 2);
    for (const std::string& name : e2e::ListDirectory(dir)) unlink((dir + "/" + name).c_str());
    rmdir(dir.c_str());
}

}  // namespace
