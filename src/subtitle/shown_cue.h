#pragma once
// One entry as the lookup of the shown cues answers it: its key, its times
// and its text as stored, which point into the parser's table.

#include <cstdint>

struct ShownCue {
    int32_t key = 0;
    int64_t start = 0;  // ms, as stored
    int64_t end = 0;
    const char* text = nullptr;       // 8-bit files; null for UTF-16 ones
    const char16_t* textW = nullptr;  // UTF-16 files; null for 8-bit ones
    // On screen at the time asked; false for a cue that was on screen when
    // one that is came, and so decides where that one is placed.
    bool shown = true;
};
