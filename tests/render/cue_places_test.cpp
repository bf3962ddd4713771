// Where cues drawn each on its own go when they meet.

#include "render/cue_places.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A cue on screen from `start` to `end` whose anchor gives it rows
// [top, bottom) and columns [left, right).
CueToPlace Cue(int32_t key, int64_t start, int64_t end, int64_t top, int64_t bottom,
               int64_t left = 0, int64_t right = 100,
               CueStacking stacking = CueStacking::kUpwards) {
    // Called without columns, two cues span the same [0, 100), so their rows alone decide whether
    // they meet.
    return CueToPlace{key, start, end, CueBox{top, bottom, left, right}, stacking};
}

// In the first case key 1 keeps rows 300 to 330 and key 2 moves up 30 to 270 to 300. Key 3 is 40
// rows tall, so its bottom edge goes from 330 to 270, a shift of -60.
TEST(CuePlacesTest, EachCueMovesOffThoseOnScreenWhenItComes) {
    const struct {
        const char* name;
        std::vector<CueToPlace> cues;
        // One shift for each cue, in the order of `cues` and not of keys or start times; a
        // negative shift moves the cue up.
        std::vector<int64_t> shifts;
    } cases[] = {
        {"cues that come together stack upwards in key order",
         {Cue(2, 0, 10, 300, 330), Cue(1, 0, 10, 300, 330), Cue(3, 0, 10, 290, 330)},
         {-30, 0, -60}},
        {"a later cue goes above one on screen, whatever its key",
         {Cue(1, 5, 10, 300, 330), Cue(9, 0, 10, 300, 330)},
         {-30, 0}},
        {"and stays there when the one below leaves",
         {Cue(1, 0, 6, 300, 330), Cue(2, 5, 10, 300, 330), Cue(3, 7, 10, 300, 330)},
         {0, -30, 0}},
        {"a cue that ended as another came leaves its room free",
         {Cue(1, 0, 5, 300, 330), Cue(2, 5, 10, 300, 330)},
         {0, 0}},
        {"top cues stack downwards",
         {Cue(1, 0, 10, 30, 60, 0, 100, CueStacking::kDownwards),
          Cue(2, 1, 10, 30, 50, 0, 100, CueStacking::kDownwards)},
         {0, 30}},
        {"side by side, they do not meet",
         {Cue(1, 0, 10, 300, 330, 0, 50), Cue(2, 0, 10, 300, 330, 50, 90)},
         {0, 0}},
        {"a cue never on screen takes no room",
         {Cue(1, 0, 0, 300, 330), Cue(2, 0, 10, 300, 330)},
         {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing whole vectors also checks that the answer has as many shifts as there are
        // cues.
        EXPECT_EQ(PlaceCues(c.cues), c.shifts);
    }
}

}  // namespace
