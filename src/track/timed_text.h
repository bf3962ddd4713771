#pragma once
// Text events of a track with their times, and the subtitle files made of
// them in the syntax of the plug-in's own readers.

#include <cstdint>
#include <string>
#include <vector>

#include "subtitle/timed_entry.h"

struct TimedText {
    int64_t startMs = 0;
    int64_t endMs = 0;  // -1: until the next event starts
    std::string text;   // lines ended by '\n'-separated lines, no last line end
};

// The cues the events make, in start order (events of equal start keep
// their order). An event whose end is -1 lasts until the next one starts,
// the last one kLastEventMs. Empty lines inside a text are left out; an
// event without text is left out.
std::vector<TimedEntry> SrtCues(std::vector<TimedText> events);

// Those cues as an SRT file, numbered from 1.
std::string SrtDocument(const std::vector<TimedEntry>& cues);
std::string SrtDocument(std::vector<TimedText> events);

constexpr int64_t kLastEventMs = 5000;

// "H:MM:SS.cc", the time of an ASS event line, to the nearest centisecond.
std::string AssTime(int64_t ms);
