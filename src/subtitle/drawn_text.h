#pragma once
// A subtitle text as the renderer draws it: in UTF-16, 8-bit text decoded
// in the code page of its file, and the markup of SubRip files removed.

#include <string>

#include "subtitle/srt/srt_markup.h"
#include "subtitle/xc_subtitle_manager.h"

// The most UTF-16 units of a text that are drawn. A frame shows far fewer
// at any legible size; the cut keeps the memory of a cue's layout bounded
// whatever the file holds.
constexpr size_t kMostDrawnUnits = 1 << 16;

// `text` is an answer or an entry text of the file `manager` loaded last,
// cut to kMostDrawnUnits.
std::u16string DrawnText(const xcSubtitleManager& manager, const char* text);
std::u16string DrawnText(const xcSubtitleManager& manager, const char16_t* text);

// The same with the style the markup of SubRip text gives it (none for
// other files).
MarkedText DrawnMarkedText(const xcSubtitleManager& manager, const char* text);
MarkedText DrawnMarkedText(const xcSubtitleManager& manager, const char16_t* text);
