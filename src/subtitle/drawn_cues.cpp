#include "subtitle/drawn_cues.h"

#include <algorithm>
#include <utility>

#include "subtitle/drawn_text.h"
#include "subtitle/xc_subtitle_manager.h"

namespace {

bool SameCue(const DrawnCues::Cue& cue, const ShownCue& shown) {
    if (cue.key != shown.key) return false;
    return shown.textW ? cue.textW == shown.textW : cue.text == (shown.text ? shown.text : "");
}

DrawnCues::Cue MakeCue(const xcSubtitleManager& manager, const ShownCue& shown) {
    DrawnCues::Cue cue;
    cue.key = shown.key;
    if (shown.textW) {
        cue.textW = shown.textW;
        cue.drawn = DrawnMarkedText(manager, shown.textW);
    } else {
        cue.text = shown.text ? shown.text : "";
        cue.drawn = DrawnMarkedText(manager, cue.text.c_str());
    }
    return cue;
}

}  // namespace

bool DrawnCues::Update(const xcSubtitleManager& manager, const std::vector<ShownCue>& shown) {
    const size_t count = std::min(shown.size(), kMostDrawnCues);
    // Most frames show what the frame before showed: nothing is made then.
    if (count == cues_.size() && std::equal(cues_.begin(), cues_.end(), shown.begin(), SameCue)) {
        return false;
    }
    std::vector<Cue> next;
    next.reserve(count);
    size_t kept = 0;
    size_t units = 0;
    bool made = false;
    for (size_t i = 0; i < count && units < kMostDrawnUnits; ++i) {
        while (kept < cues_.size() && cues_[kept].key < shown[i].key) ++kept;
        if (kept < cues_.size() && SameCue(cues_[kept], shown[i])) {
            next.push_back(std::move(cues_[kept++]));
        } else {
            next.push_back(MakeCue(manager, shown[i]));
            made = true;
        }
        units += next.back().drawn.text.size();
    }
    // Without a cue made anew, the same number of cues is the same cues.
    const bool changed = made || next.size() != cues_.size();
    cues_ = std::move(next);
    return changed;
}
