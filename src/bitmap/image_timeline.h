#pragma once
// The image sets of a bitmap subtitle track on one time line: each set
// shows from its start until its own end or the next update, whichever
// comes first, so at most one set is on screen at any time.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bitmap/image_set.h"

struct TimelineChoice {
    bool forcedOnly = false;  // keep only the rectangles flagged forced
    bool trackForced =
        false;  // the track's disposition is forced: every rectangle counts as forced
};

class ImageTimeline {
  public:
    ImageTimeline() = default;
    // sets in any order; those with the same start keep their order, the
    // later one replacing the earlier.
    ImageTimeline(std::vector<ImageSet> sets, const TimelineChoice& choice);

    // The index of the set on screen at `time` (ms), or -1 when none is.
    int ActiveAt(int64_t time) const;
    const ImageSet& Set(int index) const { return sets_[static_cast<size_t>(index)]; }
    int Count() const { return static_cast<int>(sets_.size()); }

  private:
    // Sorted by start, each ending before the next begins; none empty.
    std::vector<ImageSet> sets_;
};
