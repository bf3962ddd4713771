#pragma once
// Keeps every frame the plug-in sees at the size and pixel format it was
// configured for. A stream may change its picture size midway (parts of
// different sources joined); the plug-in would leave such frames alone, so
// they are scaled to the configured size first, the picture's shape kept
// with black bars, and the subtitles are drawn on them as on the others.

#include <cstdint>
#include <functional>
#include <string>

#include "host/media/ffmpeg_handles.h"
#include "host/media/frame_converter.h"
#include "host/media/video_format.h"

class FrameFitter {
  public:
    using Note = std::function<void(const std::string&)>;

    // `target` is the size the plug-in was configured for and the pixel
    // format and colours it is to get; `note` hears of each change of the
    // stream's size or format after the first frame.
    FrameFitter(const VideoFormat& target, Note note);

    // `frame` itself when it fits, else a frame owned by the fitter, valid
    // until the next call. `timeUs` dates the note.
    AVFrame* Fit(AVFrame* frame, int64_t timeUs);

  private:
    void NoteChange(const AVFrame* frame, int64_t timeUs);

    VideoFormat target_;
    Note note_;
    struct Shape {
        int width = 0, height = 0, format = -1;
        bool operator==(const Shape& other) const;
    };
    Shape first_, last_;
    FrameConverter converter_;
    FramePtr fitted_;
};
