/*
 * Spans are merged once, so a lookup is one binary search; arrivals use the raw spans, since
 * merging loses their starts.
 */
#include "host/subtitles/visible_times.h"

#include <algorithm>
#include <iterator>

VisibleTimes::VisibleTimes(std::vector<Span> spans) {
    std::sort(spans.begin(), spans.end());
    for (const Span& span : spans) {
        if (span.second < span.first) continue;
        // Ends are inclusive, so [0, 99] and [100, 200] join into [0, 200].
        if (!spans_.empty() && span.first <= spans_.back().second + 1)
            spans_.back().second = std::max(spans_.back().second, span.second);
        else
            spans_.push_back(span);
    }
}

bool VisibleTimes::Covers(int64_t ms) const {
    // INT64_MAX keeps a span starting at `ms` before `after`, leaving its predecessor the only
    // candidate.
    auto after = std::upper_bound(spans_.begin(), spans_.end(), Span{ms, INT64_MAX});
    return after != spans_.begin() && std::prev(after)->second >= ms;
}

std::vector<int64_t> VisibleTimes::ArrivalsBefore(std::vector<Span> spans, int64_t ms) {
    constexpr size_t kMostArrivals = 64;
    std::sort(spans.begin(), spans.end());
    int64_t from = ms;
    // Repeats because `from` moves back: for 100 with [0, 50] and [40, 120], the first pass
    // reaches 40, the second 0.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [start, last] : spans)
            if (start < from && last >= from) {
                from = start;
                grew = true;
            }
    }
    std::vector<int64_t> arrivals;
    // Equal starts are adjacent after sorting; without overlap `from` equals `ms` and nothing is
    // taken.
    for (const auto& [start, last] : spans)
        if (start >= from && start < ms && (arrivals.empty() || arrivals.back() != start))
            arrivals.push_back(start);
    if (arrivals.size() > kMostArrivals)
        arrivals.erase(arrivals.begin(), arrivals.end() - kMostArrivals);
    return arrivals;
}
