#pragma once
// Turns frames upright when the video stream says it is to be shown rotated
// (phones record that way), so that subtitles are drawn the right way up
// and the output needs no rotation of its own.

#include "host/media/ffmpeg_handles.h"
#include "host/media/frame_converter.h"
#include "host/media/video_format.h"

class FrameRotator {
  public:
    // Clockwise quarter turns a player applies to show `stream` upright.
    static int QuarterTurnsOf(const AVStream* stream);

    // The pixel format and colour tags of the turned frames of a stream
    // whose frames are as `format` says (its size already turned).
    static void ToUprightFormat(VideoFormat* format);

    explicit FrameRotator(int quarterTurns) : turns_(quarterTurns & 3) {}
    int quarterTurns() const { return turns_; }
    // The upright frame: `frame` itself without a turn, otherwise a frame
    // owned by the rotator, valid until the next call. HostError when it
    // cannot be made.
    AVFrame* Apply(AVFrame* frame);

  private:
    AVFrame* ToPlanar(AVFrame* frame);

    int turns_;
    FrameConverter toPlanar_;
    FramePtr planar_;
    FramePtr upright_;
};
