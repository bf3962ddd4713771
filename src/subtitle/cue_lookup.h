#pragma once
// The lookup all parsers share: the text of every entry whose span covers a
// time, in key order, assembled in the parser's reused result buffer.

#include <cstdint>
#include <map>

// Whether an entry still covers the instant of its end. The lookup itself
// counts it in; what is drawn leaves it out, so that of two entries that
// meet, only the later one is on screen at the instant they share.
enum class CueEnd { kIncluded, kExcluded };

// `table` maps a key to entries with `start`, `end` (ms) and `text`;
// `resultText` is cleared and refilled, keeping its storage, so a lookup
// allocates only when the buffer must grow. Null for a negative time,
// leaving `resultText` as it was.
template <typename Entry, typename Text>
const typename Text::CharType* LookupCues(const std::map<int32_t, Entry>& table, int64_t time,
                                          Text& resultText, CueEnd end = CueEnd::kIncluded) {
    if (time < 0) return nullptr;
    resultText.Clear();
    for (const auto& keyed : table) {
        const Entry& entry = keyed.second;
        const bool beforeEnd = end == CueEnd::kIncluded ? time <= entry.end : time < entry.end;
        if (entry.start <= time && beforeEnd) resultText.Append(entry.text);
    }
    return resultText.CStr();
}

// Calls `visit(key, entry)` for every entry on screen at `time`, from its
// start up to, not including, its end, in key order; for none when the
// time is negative.
template <typename Entry, typename Visit>
void VisitShownCues(const std::map<int32_t, Entry>& table, int64_t time, Visit visit) {
    if (time < 0) return;
    for (const auto& keyed : table) {
        const Entry& entry = keyed.second;
        if (entry.start <= time && time < entry.end) visit(keyed.first, entry);
    }
}
