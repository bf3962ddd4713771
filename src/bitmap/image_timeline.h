#pragma once
// The image sets of a bitmap subtitle track on one time line: each set
// shows from its start until its own end or the next update, whichever
// comes first, so at most one set is on screen at any time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "bitmap/bitmap_packets.h"
#include "bitmap/image_set.h"

class ImageTimeline {
  public:
    ImageTimeline() = default;
    // Sets in any order; of those with the same start the later one
    // replaces the earlier. Sets without rectangles clear the screen. Sets
    // with a decodeOrder have their pixels in `packets`, decoded again
    // when shown (ImagePixels).
    explicit ImageTimeline(std::vector<ImageSet> sets,
                           std::shared_ptr<const BitmapPackets> packets = nullptr);

    // The index of the set on screen at `time` (ms), or -1 when none is.
    int ActiveAt(int64_t time) const;
    const ImageSet& Set(int index) const { return sets_[static_cast<size_t>(index)]; }
    int Count() const { return static_cast<int>(sets_.size()); }
    // The stream's packets, or null when every set holds its pixels.
    const std::shared_ptr<const BitmapPackets>& packets() const { return packets_; }
    // Lets the packets go: the sets' times and places stay, their pixels
    // can no longer be decoded.
    void ForgetPackets() { packets_.reset(); }

  private:
    // Sorted by start, each ending before the next begins; none empty.
    std::vector<ImageSet> sets_;
    std::shared_ptr<const BitmapPackets> packets_;
};
