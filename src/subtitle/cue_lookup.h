#pragma once
// The lookup all parsers share: the text of every entry whose span covers a
// time, in key order, assembled in the parser's reused result buffer.

#include <cstdint>
#include <map>

// `table` maps a key to entries with `start`, `end` (ms, both inclusive) and
// `text`; `resultText` is cleared and refilled, keeping its storage, so a
// lookup allocates only when the buffer must grow. Null for a negative time,
// leaving `resultText` as it was.
template <typename Entry, typename Text>
const typename Text::CharType* LookupCues(const std::map<int32_t, Entry>& table, int64_t time,
                                          Text& resultText) {
    if (time < 0) return nullptr;
    resultText.Clear();
    for (const auto& keyed : table) {
        const Entry& entry = keyed.second;
        if (entry.start <= time && time <= entry.end) resultText.Append(entry.text);
    }
    return resultText.CStr();
}
