#pragma once
// Where cues drawn each on its own go when several are on screen: each at
// its own anchor, moved off those on screen when it comes so that none
// overlaps another, and kept there while it is shown. The places follow
// from the cues' times alone, so any frame of a cue shows it at the same
// place, whichever frames were drawn before it.

#include <cstdint>
#include <vector>

// The frame area a cue takes, rows [top, bottom) and columns [left, right),
// its outline and the spacing towards a neighbour included.
struct CueBox {
    int64_t top = 0;
    int64_t bottom = 0;
    int64_t left = 0;
    int64_t right = 0;
};

// Which way a cue that meets others moves: bottom and middle cues go up
// (a new line above those on screen), top cues down.
enum class CueStacking { kUpwards, kDownwards };

// A cue as its anchor places it.
struct CueToPlace {
    int32_t key = 0;
    int64_t start = 0;  // on screen from start up to, not including, end
    int64_t end = 0;
    CueBox box;
    CueStacking stacking = CueStacking::kUpwards;
};

// The rows each of `cues` moves by, down positive. In the order they come
// (by start, then by key), each moves from its anchor past every box of the
// cues still on screen that it meets.
std::vector<int64_t> PlaceCues(const std::vector<CueToPlace>& cues);
