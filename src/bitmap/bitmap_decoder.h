#pragma once
// Decodes a bitmap subtitle stream (PGS, DVD, DVB) with libavcodec into
// image sets, one for each display update that the stream makes.

#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "bitmap/image_set.h"

// Whether libavcodec decodes this codec into palette bitmaps that
// BitmapDecoder reads.
bool IsBitmapSubtitleCodec(AVCodecID codec);

class BitmapDecoder {
  public:
    // A decoder for a stream of these parameters whose packet times count
    // in timeBase; null, with *error saying why, when the codec is not a
    // bitmap subtitle codec or libavcodec cannot open it.
    static std::unique_ptr<BitmapDecoder> Open(const AVCodecParameters& stream, AVRational timeBase,
                                               std::string* error);
    ~BitmapDecoder();
    BitmapDecoder(const BitmapDecoder&) = delete;
    BitmapDecoder& operator=(const BitmapDecoder&) = delete;

    // Decodes one packet and appends the set it completes, if it completes
    // one, to *sets. False when libavcodec rejects the packet; the stream
    // goes on with the next one.
    bool Decode(const AVPacket& packet, std::vector<ImageSet>* sets);
    // Forgets what the decoder holds of an unfinished set, as after a seek.
    void Flush() { avcodec_flush_buffers(context_); }

  private:
    explicit BitmapDecoder(AVCodecContext* context) : context_(context) {}
    ImageSet SetOf(const AVSubtitle& subtitle, int64_t startMs) const;

    AVCodecContext* context_;
};
