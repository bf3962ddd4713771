#pragma once
// Where a paragraph may wrap: after spaces, and between ideographs.

#include <cstddef>
#include <string_view>
#include <vector>

// A stretch that wrapping keeps whole: [begin, contentEnd) is its text, and
// [contentEnd, end) the spaces after it, which vanish at the end of a line.
struct BreakSegment {
    size_t begin = 0;
    size_t contentEnd = 0;
    size_t end = 0;
};

// The segments of a paragraph in order; they cover it without gaps. Leading
// spaces belong to the first segment's text.
std::vector<BreakSegment> SplitAtBreaks(std::u16string_view paragraph);
