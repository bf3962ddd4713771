#include "subtitle/xc_video_sub_title.h"

#include <algorithm>
#include <utility>

#include "subtitle/drawn_text.h"

xcVideoSubTitle::xcVideoSubTitle() = default;

xcVideoSubTitle::~xcVideoSubTitle() = default;

const char16_t* xcVideoSubTitle::TextToDraw(bool answerChanged) {
    // The caller must store the new answer before this call.
    if (answerChanged) {
        MarkedText drawn = manager.isUtf16 ? DrawnMarkedText(manager, lastTextW.CStr())
                                           : DrawnMarkedText(manager, lastText.CStr());
        drawnText.Assign(drawn.text.c_str());
        drawnMarkup = std::move(drawn.markup);
    }
    return drawnText.CStr();
}

namespace {

// Texts point into the table, which stays as it was loaded: the same key
// and text pointer is the same cue.
bool SameCues(const std::vector<ShownCue>& a, const std::vector<ShownCue>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const ShownCue& x, const ShownCue& y) {
                          return x.key == y.key && x.text == y.text && x.textW == y.textW;
                      });
}

}  // namespace

const DrawnCues* xcVideoSubTitle::CuesToDraw(int64_t time, bool* changed) {
    *changed = false;
    if (!manager.GetShownCues(time, &shownCues)) return nullptr;
    // Most frames show what the frame before showed: nothing is made then.
    if (SameCues(shownCues, lastShownCues)) return &drawnCues;
    lastShownCues = shownCues;
    manager.AddPlacingCues(&shownCues, kMostDrawnCues);
    drawnCues.Update(manager, shownCues);
    *changed = true;
    return &drawnCues;
}
