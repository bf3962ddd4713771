#include "subtitle/srt/free_cue_numbers.h"

namespace {

// Cue numbers wrap like the index values they are read as.
int32_t After(int32_t number) { return static_cast<int32_t>(static_cast<uint32_t>(number) + 1u); }

}  // namespace

void FreeCueNumbers::Take(int32_t number) { towardsFree_.try_emplace(number, After(number)); }

int32_t FreeCueNumbers::FirstFreeAbove(int32_t number) {
    number = After(number);
    // The table can never hold all 2^32 numbers, so the walk ends.
    int32_t free = number;
    for (auto it = towardsFree_.find(free); it != towardsFree_.end(); it = towardsFree_.find(free))
        free = it->second;
    // Every number passed on the way now links straight to the free one.
    while (number != free) {
        auto it = towardsFree_.find(number);
        number = it->second;
        it->second = free;
    }
    return free;
}
