#pragma once
// Where cues drawn each on its own go when several are on screen: each at
// its own anchor, moved off the others so that none overlaps another, and
// a cue already on screen kept where it was while others come and go.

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

// A cue of a redraw, as its anchor places it.
struct CueToPlace {
    int32_t key = 0;
    CueBox box;
    CueStacking stacking = CueStacking::kUpwards;
};

// Where a cue was drawn: its key and the box it took.
struct CuePlace {
    int32_t key = 0;
    CueBox box;
};

// The rows each of `cues` (in key order) moves by, down positive. A cue of
// `placed` (the last redraw's) whose box is as high as before keeps its
// rows, unless it would overlap one kept before it; the others, in order,
// move from their anchors past every box they meet. `placed` becomes the
// boxes of this redraw.
std::vector<int64_t> PlaceCues(const std::vector<CueToPlace>& cues, std::vector<CuePlace>* placed);
