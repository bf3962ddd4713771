#include "render/cue_places.h"

#include <algorithm>

namespace {

int64_t Height(const CueBox& box) { return box.bottom - box.top; }

CueBox Moved(CueBox box, int64_t rows) {
    box.top += rows;
    box.bottom += rows;
    return box;
}

bool Overlap(const CueBox& a, const CueBox& b) {
    return a.top < b.bottom && b.top < a.bottom && a.left < b.right && b.left < a.right;
}

const CuePlace* Find(const std::vector<CuePlace>& places, int32_t key) {
    for (const CuePlace& place : places) {
        if (place.key == key) return &place;
    }
    return nullptr;
}

// The rows `box` moves by to clear every box of `taken` (sorted by top)
// that it meets on its way.
int64_t FitShift(const CueBox& box, CueStacking stacking, const std::vector<CueBox>& taken) {
    int64_t shift = 0;
    if (stacking == CueStacking::kDownwards) {
        for (const CueBox& other : taken) {
            if (Overlap(Moved(box, shift), other)) shift = other.bottom - box.top;
        }
    } else {
        for (auto other = taken.rbegin(); other != taken.rend(); ++other) {
            if (Overlap(Moved(box, shift), *other)) shift = other->top - box.bottom;
        }
    }
    return shift;
}

void Insert(std::vector<CueBox>* taken, const CueBox& box) {
    const auto at =
        std::upper_bound(taken->begin(), taken->end(), box,
                         [](const CueBox& a, const CueBox& b) { return a.top < b.top; });
    taken->insert(at, box);
}

}  // namespace

std::vector<int64_t> PlaceCues(const std::vector<CueToPlace>& cues, std::vector<CuePlace>* placed) {
    std::vector<int64_t> shifts(cues.size(), 0);
    std::vector<bool> fixed(cues.size(), false);
    std::vector<CueBox> taken;
    for (size_t i = 0; i < cues.size(); ++i) {
        const CuePlace* before = Find(*placed, cues[i].key);
        if (!before || Height(before->box) != Height(cues[i].box)) continue;
        const CueBox box = Moved(cues[i].box, before->box.top - cues[i].box.top);
        if (std::any_of(taken.begin(), taken.end(),
                        [&box](const CueBox& other) { return Overlap(box, other); })) {
            continue;
        }
        shifts[i] = box.top - cues[i].box.top;
        fixed[i] = true;
        Insert(&taken, box);
    }
    for (size_t i = 0; i < cues.size(); ++i) {
        if (fixed[i]) continue;
        shifts[i] = FitShift(cues[i].box, cues[i].stacking, taken);
        Insert(&taken, Moved(cues[i].box, shifts[i]));
    }
    placed->clear();
    for (size_t i = 0; i < cues.size(); ++i) {
        placed->push_back(CuePlace{cues[i].key, Moved(cues[i].box, shifts[i])});
    }
    return shifts;
}
