#pragma once
// The subtitle source of one plug-in instance: the manager, and the text
// last handed to the renderer in both encodings, against which the overlay
// step compares each new answer, or the cues last handed to it one by one.

#include <cstdint>
#include <vector>

#include "platform/text_markup.h"
#include "subtitle/drawn_cues.h"
#include "subtitle/shown_cue.h"
#include "subtitle/xc_string.h"
#include "subtitle/xc_subtitle_manager.h"
#include "subtitle/xc_wstring.h"

class xcVideoSubTitle {
  public:
    xcVideoSubTitle();
    xcVideoSubTitle(const xcVideoSubTitle&) = delete;
    xcVideoSubTitle& operator=(const xcVideoSubTitle&) = delete;
    virtual ~xcVideoSubTitle();

    // The last answer (lastTextW for UTF-16 files, lastText otherwise) as it
    // is drawn (see DrawnText); made again only when `answerChanged`, so a
    // frame whose answer repeats the previous one costs nothing here.
    const char16_t* TextToDraw(bool answerChanged);
    // The style the markup of the text TextToDraw last made gives it.
    const TextMarkup& MarkupToDraw() const { return drawnMarkup; }
    // The cues on screen at `time`, each on its own, as they are drawn,
    // with those that decide their places (AddPlacingCues); null when the
    // manager's lookup answers null. `changed` tells whether the cues on
    // screen differ from those of the call before.
    const DrawnCues* CuesToDraw(int64_t time, bool* changed);

    xcSubtitleManager manager;
    xcString lastText;
    xcWString lastTextW;

  private:
    xcWString drawnText;  // lastText or lastTextW as drawn; both start empty
    TextMarkup drawnMarkup;
    std::vector<ShownCue> shownCues;      // the lookup's answer, storage reused
    std::vector<ShownCue> lastShownCues;  // the answer of the frame before
    DrawnCues drawnCues;
};
