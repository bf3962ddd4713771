#pragma once
// One cue drawn on its own beside the others on screen.

#include <cstdint>

#include "platform/text_markup.h"

struct CueToDraw {
    // Tells the cue from the others: a cue keeps its place from one redraw
    // to the next while it is on screen.
    int32_t key = 0;
    const char16_t* text = nullptr;      // UTF-16, zero-terminated
    const TextMarkup* markup = nullptr;  // its style; null for none
};
