#pragma once
// The cue numbers an SRT table holds, asked for the first free one above a
// number. A crafted file can ask again and again from below a long
// run of taken numbers; each taken number keeps a link towards the end of
// its run, shortened on every query, so that a query costs about the same
// whatever the run's length.

#include <cstdint>
#include <unordered_map>

class FreeCueNumbers {
  public:
    // Marks `number` as held by the table (again is harmless).
    void Take(int32_t number);
    // The smallest number above `number`, wrapping past INT32_MAX, that is
    // not taken.
    int32_t FirstFreeAbove(int32_t number);

  private:
    // Taken number -> a number at or before the first free one after it.
    std::unordered_map<int32_t, int32_t> towardsFree_;
};
