#pragma once
// A subtitle text as the renderer draws it: in UTF-16, 8-bit text decoded
// in the code page of its file, and the markup of SubRip files removed.

#include <string>

#include "subtitle/srt/srt_markup.h"
#include "subtitle/xc_subtitle_manager.h"

// `text` is an answer or an entry text of the file `manager` loaded last.
std::u16string DrawnText(const xcSubtitleManager& manager, const char* text);
std::u16string DrawnText(const xcSubtitleManager& manager, const char16_t* text);

// The same with the style the markup of SubRip text gives it (none for
// other files).
MarkedText DrawnMarkedText(const xcSubtitleManager& manager, const char* text);
MarkedText DrawnMarkedText(const xcSubtitleManager& manager, const char16_t* text);
