#pragma once
// One cue drawn on its own beside the others on screen.

#include <cstdint>

#include "platform/text_markup.h"

struct CueToDraw {
    int32_t key = 0;  // its place among cues that come at the same time
    // On screen from start up to, not including, end (ms): where a cue goes
    // follows from the cues on screen when it comes.
    int64_t start = 0;
    int64_t end = 0;
    // False for a cue that has gone but was on screen when one that is
    // came: it is laid out, to place that one, and not drawn.
    bool shown = true;
    const char16_t* text = nullptr;      // UTF-16, zero-terminated
    const TextMarkup* markup = nullptr;  // its style; null for none
};
