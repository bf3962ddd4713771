#pragma once
// The subtitle source of one plug-in instance: the manager, and the text
// last handed to the renderer in both encodings, against which the overlay
// step compares each new answer.

#include "platform/text_markup.h"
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

    xcSubtitleManager manager;
    xcString lastText;
    xcWString lastTextW;

  private:
    xcWString drawnText;  // lastText or lastTextW as drawn; both start empty
    TextMarkup drawnMarkup;
};
