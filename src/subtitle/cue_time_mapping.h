#pragma once
// Moves and stretches the times of a subtitle file onto the video's: every
// cue shifted by a number of milliseconds and, for a file timed for another
// frame rate (23.976 against PAL's 25), scaled by the ratio of the rates.
// A file time f is shown from media time ceil(f * from / to) + shift on.

#include <cstdint>
#include <utility>

struct CueTimeMapping {
    int64_t shiftMs = 0;
    // from / to, in lowest terms; 1 / 1 keeps the file's pace.
    int64_t scaleNum = 1;
    int64_t scaleDen = 1;

    // The file time on screen at media time `mediaMs`: the last one whose
    // MediaTime is at or before it. So an entry [start, end) of the file is
    // on screen exactly over [MediaTime(start), MediaTime(end)).
    int64_t FileTime(int64_t mediaMs) const;
    // The first media time at which file time `fileMs` is on screen.
    int64_t MediaTime(int64_t fileMs) const;
    // The media times [first, last] (milliseconds, both included) that show
    // the file times [startMs, lastMs]: what a frame-by-frame look-up
    // through FileTime finds in that span. Empty (last < first) when no
    // media time does. `lastMs` may be INT64_MAX, an end never reached.
    std::pair<int64_t, int64_t> MediaSpan(int64_t startMs, int64_t lastMs) const;
    bool IsIdentity() const { return shiftMs == 0 && scaleNum == scaleDen; }
};

// A frame rate as a fraction: "25", "23.976", "24000/1001". The common
// decimal NTSC rates (23.976, 29.97, 47.952, 59.94, 119.88) stand for their
// exact values N * 1000 / 1001. False for anything that is not a positive
// rate below a million.
bool ParseFrameRate(const char* text, int64_t* num, int64_t* den);

// The mapping for a shift and, when both are given and valid, the rate the
// file was timed for and the video's rate; a rate that is null or does not
// parse leaves the pace alone.
CueTimeMapping MakeCueTimeMapping(int64_t shiftMs, const char* fpsFrom, const char* fpsTo);
