#pragma once
// A grid of thumbnails, each a burnt frame scaled down over a label with
// its time: a whole track's look at a glance before a long burn.

#include <cstdint>

#include "host/media/ffmpeg_handles.h"
#include "host/media/frame_converter.h"

class ContactSheet {
  public:
    // The most thumbnails a sheet holds; more would make a picture too tall
    // to look at.
    static constexpr int kMostThumbnails = 400;

    // A sheet for `count` (1 to kMostThumbnails) frames of `width` x
    // `height` with sample aspect `sampleAspect` (0/1 when unknown).
    // HostError when the picture cannot be allocated.
    ContactSheet(int count, int width, int height, AVRational sampleAspect);

    // Scales `frame` into the next free cell and labels it with `timeUs`.
    void Add(const AVFrame* frame, int64_t timeUs);

    // The sheet as an RGB24 picture.
    const AVFrame* picture() const { return picture_.get(); }
    // Where a cell's thumbnail sits in the picture, for the checks of a
    // sheet; cells count from 0, row by row.
    int ThumbnailX(int cell) const;
    int ThumbnailY(int cell) const;
    int thumbnailWidth() const { return thumbWidth_; }
    int thumbnailHeight() const { return thumbHeight_; }

  private:
    int columns_ = 1;
    int thumbWidth_ = 0;
    int thumbHeight_ = 0;
    int cellWidth_ = 0;
    int cellHeight_ = 0;
    int next_ = 0;
    FramePtr picture_;
    FrameConverter converter_;
};
