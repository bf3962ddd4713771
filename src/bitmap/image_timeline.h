#pragma once
// The image sets of a bitmap subtitle track on one time line: each set
// shows from its start until its own end or the next update, whichever
// comes first, so at most one set is on screen at any time.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bitmap/image_set.h"

class ImageTimeline {
  public:
    ImageTimeline() = default;
    // Sets in any order; of those with the same start the later one
    // replaces the earlier. Sets without rectangles clear the screen.
    explicit ImageTimeline(std::vector<ImageSet> sets);

    // The index of the set on screen at `time` (ms), or -1 when none is.
    int ActiveAt(int64_t time) const;
    const ImageSet& Set(int index) const { return sets_[static_cast<size_t>(index)]; }
    int Count() const { return static_cast<int>(sets_.size()); }

  private:
    // Sorted by start, each ending before the next begins; none empty.
    std::vector<ImageSet> sets_;
};
