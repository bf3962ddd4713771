#pragma once
// The pictures of a bitmap subtitle stream decoded again as they come on
// screen: the stream's packets go through a decoder of its own in order,
// and only the last few sets decoded keep their pixels (none once
// forgotten). Going back before them starts over from the first packet. One reader per instance: it
// is not shared between threads.

#include <deque>
#include <memory>
#include <utility>

#include "bitmap/bitmap_decoder.h"
#include "bitmap/bitmap_packets.h"
#include "bitmap/image_set.h"

class ImagePixels {
  public:
    explicit ImagePixels(std::shared_ptr<const BitmapPackets> packets);

    // The set the decoder gives as its `order`-th (from 0), with its
    // pixels; null when the stream does not give it again.
    const ImageSet* Decoded(int order);
    // Lets the pixels of the sets decoded so far go, once the caller holds
    // what it made of them; the decoder goes on from where it is.
    void Forget() { kept_.clear(); }

  private:
    const ImageSet* Kept(int order) const;
    bool Restart();

    std::shared_ptr<const BitmapPackets> packets_;
    std::unique_ptr<BitmapDecoder> decoder_;
    size_t next_ = 0;   // the next packet to decode
    int produced_ = 0;  // sets decoded since the start
    std::deque<std::pair<int, ImageSet>> kept_;
};
