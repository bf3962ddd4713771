#include "host/subtitles/visible_times.h"

#include <algorithm>
#include <iterator>

VisibleTimes::VisibleTimes(std::vector<Span> spans) {
    std::sort(spans.begin(), spans.end());
    for (const Span& span : spans) {
        if (span.second < span.first) continue;
        if (!spans_.empty() && span.first <= spans_.back().second + 1)
            spans_.back().second = std::max(spans_.back().second, span.second);
        else
            spans_.push_back(span);
    }
}

bool VisibleTimes::Covers(int64_t ms) const {
    auto after = std::upper_bound(spans_.begin(), spans_.end(), Span{ms, INT64_MAX});
    return after != spans_.begin() && std::prev(after)->second >= ms;
}
