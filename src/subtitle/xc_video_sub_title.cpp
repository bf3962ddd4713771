#include "subtitle/xc_video_sub_title.h"

#include <utility>

#include "subtitle/drawn_text.h"

xcVideoSubTitle::xcVideoSubTitle() = default;

xcVideoSubTitle::~xcVideoSubTitle() = default;

const char16_t* xcVideoSubTitle::TextToDraw(bool answerChanged) {
    if (answerChanged) {
        MarkedText drawn = manager.isUtf16 ? DrawnMarkedText(manager, lastTextW.CStr())
                                           : DrawnMarkedText(manager, lastText.CStr());
        drawnText.Assign(drawn.text.c_str());
        drawnMarkup = std::move(drawn.markup);
    }
    return drawnText.CStr();
}

const DrawnCues* xcVideoSubTitle::CuesToDraw(int64_t time, bool* changed) {
    *changed = false;
    if (!manager.GetShownCues(time, &shownCues)) return nullptr;
    *changed = drawnCues.Update(manager, shownCues);
    return &drawnCues;
}
