// Where cues drawn each on its own go when they meet.

#include "render/cue_places.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

CueToPlace Cue(int32_t key, int64_t top, int64_t bottom, int64_t left = 0, int64_t right = 100,
               CueStacking stacking = CueStacking::kUpwards) {
    return CueToPlace{key, CueBox{top, bottom, left, right}, stacking};
}

TEST(CuePlacesTest, CuesMoveOffThoseTheyMeetAndKeepTheirRowsWhileShown) {
    const struct {
        const char* name;
        std::vector<CuePlace> before;
        std::vector<CueToPlace> cues;
        std::vector<int64_t> shifts;
    } cases[] = {
        {"new bottom cues stack upwards in key order",
         {},
         {Cue(1, 300, 330), Cue(2, 300, 330), Cue(3, 290, 330)},
         {0, -30, -60}},
        {"top cues stack downwards",
         {},
         {Cue(1, 30, 60, 0, 100, CueStacking::kDownwards),
          Cue(2, 30, 50, 0, 100, CueStacking::kDownwards)},
         {0, 30}},
        {"side by side, they do not meet",
         {},
         {Cue(1, 300, 330, 0, 50), Cue(2, 300, 330, 50, 90)},
         {0, 0}},
        {"a cue on screen keeps its rows, a new one of a lower key goes above",
         {{7, CueBox{300, 330, 0, 100}}},
         {Cue(3, 300, 330), Cue(7, 300, 330)},
         {-30, 0}},
        {"or into the room left free below",
         {{7, CueBox{270, 300, 0, 100}}},
         {Cue(3, 300, 330), Cue(7, 300, 330)},
         {0, -30}},
        {"and stays there when the one below leaves",
         {{3, CueBox{240, 270, 0, 100}}, {7, CueBox{270, 300, 0, 100}}},
         {Cue(7, 300, 330)},
         {-30}},
        {"a cue whose height changed is placed anew",
         {{7, CueBox{270, 300, 0, 100}}},
         {Cue(7, 280, 330)},
         {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CuePlace> placed = c.before;
        EXPECT_EQ(PlaceCues(c.cues, &placed), c.shifts);
        ASSERT_EQ(placed.size(), c.cues.size());
        for (size_t i = 0; i < placed.size(); ++i) {
            EXPECT_EQ(placed[i].key, c.cues[i].key);
            EXPECT_EQ(placed[i].box.top, c.cues[i].box.top + c.shifts[i]);
        }
    }
}

}  // namespace
