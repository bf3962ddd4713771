#pragma once
// The part of an input a segment burn covers, and the filter that keeps the
// frames and audio packets inside it.
//
// Times count from the input's own start, as the subtitles do. The video
// frames kept are those whose time lies in [start, start + duration); the
// audio runs from the first kept frame to the first frame after the span,
// its last packet cut short to end there, or to the end of the input when
// the video ends inside the span, as a whole burn's does. A segment's output starts at 0
// with its first frame; a span from the input's start keeps the times of a
// whole burn, audio priming before the first frame included. Segments that follow each other share
// nothing and miss nothing, and a join that lays each segment after the one before (the concat
// demuxer) puts every frame and packet back at its time.

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "host/media/ffmpeg_handles.h"

struct TimeSpan {
    int64_t startUs = 0;
    int64_t durationUs = -1;  // -1: to the end of the input

    bool whole() const { return startUs == 0 && durationUs < 0; }
    int64_t endUs() const { return durationUs < 0 ? INT64_MAX : startUs + durationUs; }
};

class SpanFilter {
  public:
    using PacketWriter = std::function<void(AVPacket*)>;

    // `inputStartUs` is the container's start time; `audio` says whether the
    // input's audio streams go to the output.
    SpanFilter(const TimeSpan& span, const AVFormatContext* input, int64_t inputStartUs,
               int videoIndex, bool audio);

    const TimeSpan& span() const { return span_; }
    // Whether a decoded frame at `timeUs` belongs; a kept frame's times are
    // shifted.
    bool TakeFrame(AVFrame* frame, int64_t timeUs);
    // A video packet that is not decoded (a smart burn leaves it out): one
    // past the span ends the video there, as a decoded frame would.
    void PassVideoPacket(const AVPacket* packet);
    // A packet of an audio stream (others are ignored): what belongs goes to
    // `write`, shifted, possibly later than it came.
    void TakePacket(AVPacket* packet, const PacketWriter& write);
    // At the end of reading: writes the packets still held.
    void Finish(const PacketWriter& write);
    // True once the video and every audio stream have gone past the span,
    // so that nothing more needs reading.
    bool Done() const;
    // What TakeFrame subtracts from the video's times (in the video's time
    // base), once the first frame was kept.
    int64_t videoShift() const { return videoShift_; }

  private:
    struct Held {
        PacketPtr packet;
        int64_t timeUs;
    };
    struct Stream {
        AVRational timeBase{1, 1};
        bool tracked = false;
        int64_t lastTimeUs = INT64_MIN;  // of the latest packet read
        std::deque<Held> held;           // not yet known to belong, or the last that does
    };

    int64_t TimeUs(const Stream& s, int64_t ts) const;
    void Release(Stream& s, bool all, const PacketWriter& write);
    void Write(const Stream& s, Held& held, const PacketWriter& write);

    TimeSpan span_;
    int64_t inputStartUs_;
    int videoIndex_;
    std::vector<Stream> streams_;
    // Known once the first kept frame came, from the start for a span at 0.
    bool startKnown_ = false;
    int64_t firstUs_ = INT64_MIN;     // time of the first kept frame
    int64_t shiftUs_ = 0;             // subtracted from every time (container's start included)
    int64_t videoShift_ = 0;          // the same in the video's time base
    int64_t videoEndUs_ = INT64_MAX;  // time of the first frame after the span
};
