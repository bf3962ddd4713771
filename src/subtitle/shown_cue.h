#pragma once
// One entry on screen at a time, as the lookup of the shown cues answers
// it: its key and its text as stored, which point into the parser's table.

#include <cstdint>

struct ShownCue {
    int32_t key = 0;
    const char* text = nullptr;       // 8-bit files; null for UTF-16 ones
    const char16_t* textW = nullptr;  // UTF-16 files; null for 8-bit ones
};
