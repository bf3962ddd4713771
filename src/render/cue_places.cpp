/*
 * Works out how far each cue moves up or down so that cues on screen together do not overlap.
 * PlaceCues goes through the cues in order of arrival and forgets those that have ended; FitShift
 * then moves the newcomer past the boxes of the rest, which keep their places.
 */
#include "render/cue_places.h"

#include <algorithm>
#include <numeric>

namespace {

CueBox Moved(CueBox box, int64_t rows) {
    box.top += rows;
    box.bottom += rows;
    return box;
}

bool Overlap(const CueBox& a, const CueBox& b) {
    // The edges are half-open, so boxes that merely touch do not overlap.
    return a.top < b.bottom && b.top < a.bottom && a.left < b.right && b.left < a.right;
}

// The rows `box` moves by to clear every box of `taken` (sorted by top)
// that it meets on its way.
int64_t FitShift(const CueBox& box, CueStacking stacking, const std::vector<CueBox>& taken) {
    int64_t shift = 0;
    if (stacking == CueStacking::kDownwards) {
        for (const CueBox& other : taken) {
            // The shift counts from the anchor, so it is replaced, not added to: a box at 10 to 20
            // meeting 5 to 15 shifts by 5, then meeting 18 to 30 shifts by 20.
            if (Overlap(Moved(box, shift), other)) shift = other.bottom - box.top;
        }
    } else {
        // Going up, boxes are met in the opposite order, so one pass from the greatest top
        // suffices.
        for (auto other = taken.rbegin(); other != taken.rend(); ++other) {
            if (Overlap(Moved(box, shift), *other)) shift = other->top - box.bottom;
        }
    }
    return shift;
}

}  // namespace

std::vector<int64_t> PlaceCues(const std::vector<CueToPlace>& cues) {
    std::vector<size_t> order(cues.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&cues](size_t a, size_t b) {
        return cues[a].start != cues[b].start ? cues[a].start < cues[b].start
                                              : cues[a].key < cues[b].key;
    });
    std::vector<int64_t> shifts(cues.size(), 0);
    std::vector<size_t> onScreen;
    for (size_t i : order) {
        const CueToPlace& cue = cues[i];
        // Such a cue keeps shift 0 and blocks no other.
        if (cue.end <= cue.start) continue;  // never on screen
        onScreen.erase(std::remove_if(onScreen.begin(), onScreen.end(),
                                      [&](size_t j) { return cues[j].end <= cue.start; }),
                       onScreen.end());
        std::vector<CueBox> taken;
        for (size_t j : onScreen) taken.push_back(Moved(cues[j].box, shifts[j]));
        std::sort(taken.begin(), taken.end(),
                  [](const CueBox& a, const CueBox& b) { return a.top < b.top; });
        shifts[i] = FitShift(cue.box, cue.stacking, taken);
        onScreen.push_back(i);
    }
    return shifts;
}
