/*
 * Pictures and tone are computed from the frame index and the sample position and handed to
 * OutputVideo, which encodes them. Streams are added before Start, sound is written in step with
 * the pictures, and Finish completes the file. One video frame and one audio chunk serve the whole
 * clip, so each is made writable before it is filled again.
 */
#include "host/media/test_pattern.h"

#include <cmath>

#include "host/media/ffmpeg_handles.h"
#include "host/media/output_video.h"
#include "host/run/host_error.h"

namespace {
constexpr int kSampleRate = 48000;
constexpr int kSamplesPerChunk = 1024;
constexpr double kToneHz = 440.0;

struct Yuv {
    uint8_t y, u, v;
};

// Eight colour bars, BT.601 limited range, from white to black.
const Yuv kBars[8] = {{180, 128, 128}, {162, 44, 142}, {131, 156, 44}, {112, 72, 58},
                      {84, 184, 198},  {65, 100, 212}, {35, 212, 114}, {16, 128, 128}};

// Bars in the upper two thirds, a moving luma ramp below them, and a white
// square that crosses the picture once per clip.
void DrawFrame(AVFrame* frame, int index, int frames) {
    const int w = frame->width;
    const int h = frame->height;
    const int barsBottom = h * 2 / 3;
    const int side = std::max(8, h / 8);
    // At 1280x720 the square is 90 wide and boxX runs from 0 to 1190 over the clip. The max avoids
    // a division by zero in a clip of one frame, where the square stays at the left edge.
    const int boxX = (w - side) * index / std::max(1, frames - 1);
    const int boxY = barsBottom / 2 - side / 2;
    for (int y = 0; y < h; ++y) {
        // Rows are found through linesize because they may be padded beyond the width.
        uint8_t* row = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
        for (int x = 0; x < w; ++x) {
            uint8_t luma;
            if (y < barsBottom)
                luma = kBars[x * 8 / w].y;
            else
                luma = static_cast<uint8_t>(16 + ((x + index * 4) % w) * 219 / w);
            bool inBox = x >= boxX && x < boxX + side && y >= boxY && y < boxY + side;
            row[x] = inBox ? 235 : luma;
        }
    }
    // Chroma planes have half the size, rounded up. At width 5 there are 3 samples, and the last
    // one's x * 2 is 4, still inside the picture, which keeps the bar index below 8.
    for (int y = 0; y < (h + 1) / 2; ++y) {
        uint8_t* u = frame->data[1] + static_cast<ptrdiff_t>(y) * frame->linesize[1];
        uint8_t* v = frame->data[2] + static_cast<ptrdiff_t>(y) * frame->linesize[2];
        for (int x = 0; x < (w + 1) / 2; ++x) {
            bool bars = y * 2 < barsBottom;
            bool inBox =
                x * 2 >= boxX && x * 2 < boxX + side && y * 2 >= boxY && y * 2 < boxY + side;
            const Yuv& bar = kBars[x * 2 * 8 / w];
            u[x] = bars && !inBox ? bar.u : 128;
            v[x] = bars && !inBox ? bar.v : 128;
        }
    }
}

void FillTone(AVFrame* chunk, int64_t firstSample) {
    auto* samples = reinterpret_cast<int16_t*>(chunk->data[0]);
    for (int i = 0; i < chunk->nb_samples; ++i) {
        // Time is counted from the start of the clip, not of the chunk, so the sine runs on
        // without a click between chunks.
        double t = static_cast<double>(firstSample + i) / kSampleRate;
        auto value = static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * kToneHz * t));
        samples[2 * i] = value;
        samples[2 * i + 1] = value;
    }
}

FramePtr MakeVideoFrame(const TestPattern& pattern) {
    FramePtr frame = MakeFrame();
    if (!frame) throw HostError("out of memory");
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = pattern.width;
    frame->height = pattern.height;
    if (av_frame_get_buffer(frame.get(), 0) < 0) throw HostError("out of memory");
    return frame;
}

FramePtr MakeAudioChunk() {
    FramePtr chunk = MakeFrame();
    if (!chunk) throw HostError("out of memory");
    // This format is packed: both channels alternate in data[0], as FillTone writes them.
    chunk->format = AV_SAMPLE_FMT_S16;
    chunk->sample_rate = kSampleRate;
    chunk->nb_samples = kSamplesPerChunk;
    av_channel_layout_default(&chunk->ch_layout, 2);
    if (av_frame_get_buffer(chunk.get(), 0) < 0) throw HostError("out of memory");
    return chunk;
}
}  // namespace

void WriteTestPattern(const std::string& path, const TestPattern& pattern) {
    // Zero must be refused here because DrawFrame divides by the width and the audio count divides
    // by the frame rate.
    if (pattern.width <= 0 || pattern.height <= 0 || pattern.framesPerSecond <= 0 ||
        pattern.frames <= 0)
        throw HostError("a test pattern needs a size, a frame rate and frames");
    VideoFormat format;
    format.width = pattern.width;
    format.height = pattern.height;
    format.pixelFormat = AV_PIX_FMT_YUV420P;
    // One tick per frame lets the loop below use the frame index as the pts.
    format.timeBase = AVRational{1, pattern.framesPerSecond};
    format.frameRate = AVRational{pattern.framesPerSecond, 1};
    format.sampleAspectRatio = AVRational{1, 1};
    format.colorRange = AVCOL_RANGE_MPEG;
    format.colorSpace = AVCOL_SPC_BT470BG;

    OutputVideo output(path, path, pattern.encoder.container);
    output.AddVideo(format, pattern.encoder);
    AVChannelLayout stereo;
    av_channel_layout_default(&stereo, 2);
    if (pattern.withAudio) output.AddGeneratedAudio(kSampleRate, stereo);
    output.Start();

    FramePtr frame = MakeVideoFrame(pattern);
    FramePtr chunk = pattern.withAudio ? MakeAudioChunk() : nullptr;
    int64_t samplesWritten = 0;
    for (int i = 0; i < pattern.frames; ++i) {
        // The encoder may still hold the last picture; if so, this gives the frame a new buffer
        // instead of letting the drawing alter the old one.
        if (av_frame_make_writable(frame.get()) < 0) throw HostError("out of memory");
        DrawFrame(frame.get(), i, pattern.frames);
        frame->pts = i;
        output.WriteVideo(frame.get());
        // This is the sound needed by the end of frame i. At 25 frames per second frame 0 needs
        // 1920 samples, so two chunks (2048) are written; frame 1 needs 3840, so two more follow.
        // The sound ends less than one chunk after the pictures.
        int64_t samplesDue = static_cast<int64_t>(i + 1) * kSampleRate / pattern.framesPerSecond;
        while (chunk && samplesWritten < samplesDue) {
            if (av_frame_make_writable(chunk.get()) < 0) throw HostError("out of memory");
            FillTone(chunk.get(), samplesWritten);
            chunk->pts = samplesWritten;
            output.WriteAudioFrame(chunk.get());
            samplesWritten += kSamplesPerChunk;
        }
    }
    output.Finish();
}
