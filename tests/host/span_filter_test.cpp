// SpanFilter on its own: consecutive spans share no frame or audio packet
// and miss none, whatever the order in which a decoder hands the frames
// over, and each segment's audio ends where its video does.

#include "host/media/span_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int64_t kFrameUs = 40000;      // 25 fps, video time base 1/1000
constexpr int64_t kAudioSamples = 1024;  // audio time base 1/48000
constexpr int64_t kLengthUs = 3000000;

struct Input {
    Input() {
        format = avformat_alloc_context();
        AVStream* video = avformat_new_stream(format, nullptr);
        video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        video->time_base = {1, 1000};
        AVStream* audio = avformat_new_stream(format, nullptr);
        audio->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        audio->time_base = {1, 48000};
    }
    ~Input() { avformat_free_context(format); }
    AVFormatContext* format;
};

struct Segment {
    std::vector<int64_t> frames;       // output pts, 1/1000
    std::vector<int64_t> audio;        // output pts, 1/48000
    std::vector<int64_t> audioLength;  // output durations
};

// Feeds a 3 s input in reading order: audio packets as they come, each
// frame `delayUs` after its packet (the decoder's delay).
Segment Feed(const TimeSpan& span, int64_t delayUs) {
    Input input;
    SpanFilter filter(span, input.format, 0, 0, true);
    Segment out;
    auto write = [&](AVPacket* p) {
        out.audio.push_back(p->pts);
        out.audioLength.push_back(p->duration);
    };
    int64_t nextFrame = 0, nextSample = 0;
    while (!filter.Done() && (nextFrame < kLengthUs || nextSample * 1000000 / 48000 < kLengthUs)) {
        int64_t audioUs = nextSample * 1000000 / 48000;
        if (nextFrame < kLengthUs && nextFrame + delayUs <= audioUs) {
            AVFrame* frame = av_frame_alloc();
            frame->pts = frame->best_effort_timestamp = nextFrame / 1000;
            if (filter.TakeFrame(frame, nextFrame)) out.frames.push_back(frame->pts);
            av_frame_free(&frame);
            nextFrame += kFrameUs;
        } else {
            AVPacket* packet = av_packet_alloc();
            packet->stream_index = 1;
            packet->pts = packet->dts = nextSample;
            packet->duration = kAudioSamples;
            filter.TakePacket(packet, write);
            av_packet_free(&packet);
            nextSample += kAudioSamples;
        }
    }
    filter.Finish(write);
    return out;
}

TEST(SpanFilter, ConsecutiveSpansShareNothingAndMissNothing) {
    const std::vector<std::vector<TimeSpan>> cuts = {
        {{0, 1300000}, {1300000, 1000000}, {2300000, -1}},  // between frames
        {{0, 1000000}, {1000000, 1000000}, {2000000, -1}},  // on frames
        {{0, 10000}, {10000, 5000000}},                     // a span without a frame start
    };
    for (int64_t delayUs : {0, 300000}) {
        for (const auto& spans : cuts) {
            SCOPED_TRACE("delay " + std::to_string(delayUs) + ", first cut " +
                         std::to_string(spans[0].endUs()));
            std::vector<int64_t> frames, samples;
            int64_t firstFrameUs = 0;
            for (size_t i = 0; i < spans.size(); ++i) {
                Segment s = Feed(spans[i], delayUs);
                if (s.frames.empty()) continue;
                // Output times start at 0 with the first frame; back on the
                // input's timeline, they continue the segment before.
                EXPECT_EQ(s.frames.front(), 0);
                for (int64_t pts : s.frames) frames.push_back(firstFrameUs / 1000 + pts);
                int64_t offset = firstFrameUs * 48000 / 1000000;
                int64_t endUs = firstFrameUs + static_cast<int64_t>(s.frames.size()) * kFrameUs;
                for (size_t k = 0; k < s.audio.size(); ++k) {
                    EXPECT_GE(s.audio[k], 0);
                    samples.push_back(offset + s.audio[k]);
                }
                if (i + 1 < spans.size() && !s.audio.empty()) {
                    // The last packet ends with the segment's last frame.
                    int64_t audioEnd = offset + s.audio.back() + s.audioLength.back();
                    EXPECT_EQ(audioEnd * 1000000 / 48000, endUs);
                }
                firstFrameUs = endUs;
            }
            ASSERT_EQ(frames.size(), static_cast<size_t>(kLengthUs / kFrameUs));
            for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], 40 * i);
            ASSERT_FALSE(samples.empty());
            for (size_t i = 0; i < samples.size(); ++i)
                EXPECT_EQ(samples[i], static_cast<int64_t>(i) * kAudioSamples) << "packet " << i;
        }
    }
}

TEST(SpanFilter, ReadingStopsOnceEveryStreamPassedTheSpan) {
    Input input;
    SpanFilter filter({1000000, 500000}, input.format, 0, 0, true);
    auto ignore = [](AVPacket*) {};
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    packet->stream_index = 1;
    packet->duration = kAudioSamples;
    frame->pts = 1500;
    filter.TakeFrame(frame, 1500000);
    EXPECT_FALSE(filter.Done()) << "the audio has not yet reached the end";
    packet->pts = 1500 * 48;
    filter.TakePacket(packet, ignore);
    EXPECT_TRUE(filter.Done());
    av_packet_free(&packet);
    av_frame_free(&frame);
}

}  // namespace
