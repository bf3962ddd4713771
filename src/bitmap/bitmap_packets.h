#pragma once
// The packets of a bitmap subtitle stream as the file holds them, run-length
// coded, so that its pictures can be decoded again when they are shown: a
// track keeps these, not its decoded pixels, which are hundreds of times
// larger.

#include <cstddef>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

class BitmapPackets {
  public:
    // For a stream of these parameters whose packet times count in
    // timeBase; std::bad_alloc when they cannot be copied.
    BitmapPackets(const AVCodecParameters& stream, AVRational timeBase);
    ~BitmapPackets();
    BitmapPackets(const BitmapPackets&) = delete;
    BitmapPackets& operator=(const BitmapPackets&) = delete;

    // Keeps a reference to `packet`'s data, after those kept before it.
    void Add(const AVPacket& packet);
    void Clear();

    size_t Count() const { return packets_.size(); }
    const AVPacket& At(size_t index) const { return *packets_[index]; }
    const AVCodecParameters& parameters() const { return *parameters_; }
    AVRational timeBase() const { return timeBase_; }

  private:
    AVCodecParameters* parameters_;
    AVRational timeBase_;
    std::vector<AVPacket*> packets_;
};
