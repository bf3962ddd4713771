#pragma once
// The cue settings of a WebVTT cue ("align:start line:0%") as the one of
// the nine alignments they come nearest to: `line` picks the row (a
// percentage in thirds, a line number from the top or, negative, from the
// bottom), `align` the column. 2 (bottom centre) when they say nothing else.

#include <string>

int WebVttAlignment(const std::string& settings);
