/*
 * Turns timed texts into SRT cues and files, and formats times for SRT and ASS. SrtCues does the
 * sorting, the filling of open ends and the cleaning of texts; SrtDocument only numbers and writes
 * what it is given, so a cue list and its file agree.
 */
#include "track/timed_text.h"

#include <algorithm>
#include <cstdio>

namespace {

// Times before 0 are written as 0. 3723004 ms gives 01:02:03,004.
std::string SrtTime(int64_t ms) {
    if (ms < 0) ms = 0;
    char text[40];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld,%03lld",
                  static_cast<long long>(ms / 3600000), static_cast<long long>(ms / 60000 % 60),
                  static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
    return text;
}

// The text's non-empty lines, each ended by a line feed; line ends of any
// kind ("\r\n", "\n", "\r") count alike.
std::string NonEmptyLines(const std::string& text) {
    std::string lines;
    size_t begin = 0;
    while (begin <= text.size()) {
        size_t end = text.find_first_of("\r\n", begin);
        if (end == std::string::npos) end = text.size();
        // A blank line would end the cue in an SRT file, so empty runs are dropped: "a\r\n\r\nb"
        // gives "a\nb\n".
        if (end > begin) lines.append(text, begin, end - begin).push_back('\n');
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n')
            ++end;
        begin = end + 1;
    }
    return lines;
}

}  // namespace

std::vector<TimedEntry> SrtCues(std::vector<TimedText> events) {
    std::stable_sort(events.begin(), events.end(),
                     [](const TimedText& a, const TimedText& b) { return a.startMs < b.startMs; });
    std::vector<TimedEntry> cues;
    for (size_t i = 0; i < events.size(); ++i) {
        const TimedText& event = events[i];
        std::string lines = NonEmptyLines(event.text);
        if (lines.empty()) continue;
        int64_t end = event.endMs;
        // The next event ends this one even if it has no text and makes no cue itself: an open
        // event at 1000 followed by a blank one at 4000 lasts from 1000 to 4000.
        if (end < 0)
            end = i + 1 < events.size() ? events[i + 1].startMs : event.startMs + kLastEventMs;
        // SrtDocument writes the line end after the text itself.
        lines.pop_back();
        cues.push_back(
            {std::max<int64_t>(event.startMs, 0), std::max<int64_t>(end, 0), std::move(lines)});
    }
    return cues;
}

std::string SrtDocument(const std::vector<TimedEntry>& cues) {
    std::string document;
    int number = 0;
    for (const TimedEntry& cue : cues)
        document += std::to_string(++number) + "\n" + SrtTime(cue.startMs) + " --> " +
                    SrtTime(cue.endMs) + "\n" + cue.text + "\n\n";
    return document;
}

std::string SrtDocument(std::vector<TimedText> events) {
    return SrtDocument(SrtCues(std::move(events)));
}

std::string AssTime(int64_t ms) {
    if (ms < 0) ms = 0;
    // Rounded before it is split, so that a carry reaches the seconds and minutes: 59996 ms is
    // 6000 cs, written 0:01:00.00.
    const int64_t cs = (ms + 5) / 10;
    char text[40];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%02lld",
                  static_cast<long long>(cs / 360000), static_cast<long long>(cs / 6000 % 60),
                  static_cast<long long>(cs / 100 % 60), static_cast<long long>(cs % 100));
    return text;
}
