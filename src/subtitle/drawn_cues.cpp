/*
 * Keeps the drawn form of the listed cues between updates, so that text is decoded and its markup
 * removed only for a cue whose key or text is new. Update first compares the whole listing with
 * the held one, then walks both in key order, moving matching cues over and making the rest.
 */
#include "subtitle/drawn_cues.h"

#include <algorithm>
#include <utility>

#include "subtitle/drawn_text.h"
#include "subtitle/xc_subtitle_manager.h"

namespace {

// Ignores times and the shown flag, which do not affect the drawn text.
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

bool SameListing(const DrawnCues::Cue& cue, const ShownCue& shown) {
    return SameCue(cue, shown) && cue.shown == shown.shown && cue.start == shown.start &&
           cue.end == shown.end;
}

}  // namespace

bool DrawnCues::Update(const xcSubtitleManager& manager, const std::vector<ShownCue>& shown) {
    const size_t count = std::min(shown.size(), kMostDrawnCues);
    // The sizes must be compared first, as std::equal reads as many elements of `shown` as `cues_`
    // holds.
    if (count == cues_.size() &&
        std::equal(cues_.begin(), cues_.end(), shown.begin(), SameListing)) {
        return false;
    }
    std::vector<Cue> next;
    next.reserve(count);
    size_t kept = 0;
    size_t units = 0;
    for (size_t i = 0; i < count && units < kMostDrawnUnits; ++i) {
        while (kept < cues_.size() && cues_[kept].key < shown[i].key) ++kept;
        // With keys 3 and 5 held and 5 and 7 listed, 3 is passed over, 5 is moved and 7 is made.
        if (kept < cues_.size() && SameCue(cues_[kept], shown[i])) {
            next.push_back(std::move(cues_[kept++]));
        } else {
            next.push_back(MakeCue(manager, shown[i]));
        }
        // Set for moved cues too, since SameCue does not compare these.
        next.back().start = shown[i].start;
        next.back().end = shown[i].end;
        next.back().shown = shown[i].shown;
        units += next.back().drawn.text.size();
    }
    cues_ = std::move(next);
    return true;
}
