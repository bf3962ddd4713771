/*
 * Trims the sets on construction until none overlap, so that a lookup by time is one binary
 * search.
 */
#include "bitmap/image_timeline.h"

#include <algorithm>

ImageTimeline::ImageTimeline(std::vector<ImageSet> sets,
                             std::shared_ptr<const BitmapPackets> packets)
    : packets_(std::move(packets)) {
    std::stable_sort(sets.begin(), sets.end(),
                     [](const ImageSet& a, const ImageSet& b) { return a.start < b.start; });
    for (size_t i = 0; i < sets.size(); ++i) {
        ImageSet& set = sets[i];
        // An empty set still cuts the one before it and is dropped afterwards: sets at 0 and 5000,
        // the second empty, leave one ending at 5000.
        if (i + 1 < sets.size()) set.end = std::min(set.end, sets[i + 1].start);
        if (!set.rects.empty() && set.end > set.start) sets_.push_back(std::move(set));
    }
}

int ImageTimeline::ActiveAt(int64_t time) const {
    auto after = std::upper_bound(sets_.begin(), sets_.end(), time,
                                  [](int64_t t, const ImageSet& set) { return t < set.start; });
    if (after == sets_.begin()) return -1;
    const ImageSet& set = *(after - 1);
    // The candidate is the last set started; in a gap after its end nothing shows.
    return time < set.end ? static_cast<int>(after - 1 - sets_.begin()) : -1;
}
