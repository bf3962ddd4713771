#pragma once
// The subtitle source of one plug-in instance: the manager, and the text
// last handed to the renderer in both encodings, against which the overlay
// step compares each new answer.

#include "subtitle/xc_string.h"
#include "subtitle/xc_subtitle_manager.h"
#include "subtitle/xc_wstring.h"

class xcVideoSubTitle {
  public:
    xcVideoSubTitle();
    xcVideoSubTitle(const xcVideoSubTitle&) = delete;
    xcVideoSubTitle& operator=(const xcVideoSubTitle&) = delete;
    virtual ~xcVideoSubTitle();

    xcSubtitleManager manager;
    xcString lastText;
    xcWString lastTextW;
};
