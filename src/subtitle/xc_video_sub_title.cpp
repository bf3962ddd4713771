#include "subtitle/xc_video_sub_title.h"

#include "subtitle/drawn_text.h"

xcVideoSubTitle::xcVideoSubTitle() = default;

xcVideoSubTitle::~xcVideoSubTitle() = default;

const char16_t* xcVideoSubTitle::TextToDraw(bool answerChanged) {
    if (answerChanged) {
        const std::u16string drawn = manager.isUtf16 ? DrawnText(manager, lastTextW.CStr())
                                                     : DrawnText(manager, lastText.CStr());
        drawnText.Assign(drawn.c_str());
    }
    return drawnText.CStr();
}
