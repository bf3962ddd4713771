#pragma once
// The times at which a burn draws something into the frames, as spans of
// milliseconds with both ends included. Any source of timed text gives one
// (the plug-in's subtitle file, a media file's track); the smart burn asks
// it which frames can be copied untouched.

#include <cstdint>
#include <utility>
#include <vector>

class VisibleTimes {
  public:
    using Span = std::pair<int64_t, int64_t>;  // [start, end] in milliseconds

    VisibleTimes() = default;
    // Spans in any order; those that end before they start show nothing.
    explicit VisibleTimes(std::vector<Span> spans);

    // Whether a frame at `ms` shows something.
    bool Covers(int64_t ms) const;
    // The times before `ms` at which the spans of `spans` that overlap, one
    // after another, up to `ms` began: the moments the cues on screen at
    // `ms`, and those they met, came. The styled look places a new line clear
    // of those shown and keeps it there, so a draw that starts at `ms` (a
    // preview, a segment) draws these first, as a run from the start did.
    // The latest 64 at most, in order.
    static std::vector<int64_t> ArrivalsBefore(std::vector<Span> spans, int64_t ms);
    bool empty() const { return spans_.empty(); }

  private:
    std::vector<Span> spans_;  // sorted, apart from each other
};
