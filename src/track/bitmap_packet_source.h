#pragma once
// Bitmap subtitle tracks (PGS, DVD, DVB): each packet goes to libavcodec's
// decoder, and the image sets it completes are laid on one time line with
// their times and places; their pixels are dropped, and the packets kept to
// decode them again when shown.

#include <memory>
#include <vector>

#include "bitmap/bitmap_decoder.h"
#include "bitmap/image_timeline.h"
#include "track/subtitle_source.h"

class BitmapPacketSource : public SubtitleSource {
  public:
    bool Init(const AVStream& stream, std::string* error) override;
    void Decode(const TrackPacket& packet) override;
    void Finish() override;
    void Reset() override;
    const ImageTimeline* GetImages() const override { return &timeline_; }
    void ForgetPictures() override;

  private:
    AVRational timeBase_{1, 1000};
    std::unique_ptr<BitmapDecoder> decoder_;
    std::shared_ptr<BitmapPackets> packets_;
    int produced_ = 0;            // sets the decoder has given
    std::vector<ImageSet> sets_;  // decoded so far, until Finish
    ImageTimeline timeline_;
};
