#pragma once
// The events of an ASS/SSA script as libass reads them, which is how the
// styled look draws them: the whole file, whatever the plain reader's
// limits, drawings counted as much as text. The host's checks of what a
// styled burn draws, and the smart plan's times, read these.

#include <cstdint>
#include <string>
#include <vector>

#include "host/subtitles/visible_times.h"
#include "subtitle/cue_time_mapping.h"
#include "subtitle/timed_entry.h"

class StyledEvents {
  public:
    // A whole script file's bytes (8-bit, or UTF-16LE after its mark).
    static StyledEvents FromScript(const std::string& bytes);
    // A track's header and its events as the track stores them.
    static StyledEvents FromTrack(const std::string& header,
                                  const std::vector<TimedEntry>& entries);

    // How many events libass read.
    size_t count() const { return count_; }
    // How many of them show something after time 0: text or a drawing.
    size_t drawn() const { return spans_.size(); }
    // When those show on the video, their times mapped by `timing`: a span
    // for each, in the script's order.
    std::vector<VisibleTimes::Span> DrawnSpans(const CueTimeMapping& timing) const;

    StyledEvents() = default;

  private:
    StyledEvents(size_t count, std::vector<VisibleTimes::Span> spans);

    size_t count_ = 0;
    std::vector<VisibleTimes::Span> spans_;  // file times, both ends included
};
