#pragma once
// An entry that comes with its own times, as a media track's events do,
// rather than from a file's timing lines.

#include <cstdint>
#include <string>

struct TimedEntry {
    int64_t startMs = 0;
    int64_t endMs = 0;
    // A cue's text (lines apart by line ends), or an ASS event as a track
    // stores it: "ReadOrder,Layer,Style,Name,MarginL,MarginR,MarginV,Effect,Text".
    // 8-bit text, UTF-8 where the track's is.
    std::string text;
};
