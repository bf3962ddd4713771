/*
 * Finds what loaded subtitles put on screen, and words the messages for entries cut short or
 * nothing drawn. VisitDrawnEntries holds the one test of a drawn entry, so the count and the spans
 * of text subtitles agree. NothingDrawn starts from that count and, when it is zero, seeks a cause
 * in the raw bytes, then in the check's warning, then in the number of entries. An empty string
 * means there is nothing to report.
 */
#include "host/subtitles/drawn_entries.h"

#include <algorithm>
#include <regex>

#include "host/run/time_text.h"
#include "subtitle/drawn_text.h"

namespace {

bool IsBlank(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r' || unit == 0xA0 ||
           unit == 0x3000 || unit == 0xFEFF;
}

// The ASCII text of a file in any of the encodings read: the NUL bytes of
// UTF-16 and UTF-32 left out, letters in lower case.
std::string AsciiLower(const std::string& bytes) {
    std::string out;
    out.reserve(std::min<size_t>(bytes.size(), 1 << 16));
    // The limit counts bytes kept, not read: ASCII text in UTF-16 yields its 65536 letters from
    // twice as many bytes.
    for (size_t i = 0; i < bytes.size() && out.size() < (1 << 16); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c != 0) out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
    }
    return out;
}

// Calls `take(start, end)` for every entry that shows after time 0 with
// text that is more than white space.
template <typename Take>
void VisitDrawnEntries(const xcSubtitleManager& manager, Take take) {
    manager.VisitEntries([&](const auto& table) {
        for (const auto& entry : table) {
            // A cue of no length still passes: 500 to 500 is visited, 900 to 500 is not.
            const auto& cue = entry.second;
            // Text filed before any timing line spans 0 to 0: not a cue.
            if (cue.end <= 0 || cue.start > cue.end) continue;
            // Blankness is judged on the text as drawn, so a cue whose source is not blank can
            // still be left out.
            const std::u16string drawn = DrawnText(manager, cue.text.CStr());
            if (std::any_of(drawn.begin(), drawn.end(), [](char16_t u) { return !IsBlank(u); }))
                take(cue.start, cue.end);
        }
    });
}

}  // namespace

std::string CutEntries(const std::string& path, const xcSubtitleManager& manager) {
    size_t cut = 0;
    int64_t firstStart = 0;
    manager.VisitEntries([&](const auto& table) {
        for (const auto& entry : table) {
            const auto& cue = entry.second;
            // Only a text longer than the cut in its own units can be cut.
            if (static_cast<size_t>(cue.text.Length()) <= kMostDrawnUnits) continue;
            // The drawn text can be shorter than its source, so length is tested again: were the
            // limit 1000, 999 drawn units would count as cut and 998 would not.
            if (DrawnText(manager, cue.text.CStr()).size() + 1 < kMostDrawnUnits) continue;
            if (cut++ == 0) firstStart = cue.start;
        }
    });
    if (cut == 0) return {};
    return path + ": " + std::to_string(cut) + (cut == 1 ? " entry is" : " entries are") +
           " too long to draw whole (the first from " + FormatTimeUs(firstStart * 1000) +
           "): only the first " + std::to_string(kMostDrawnUnits) + " characters are drawn";
}

size_t DrawnEntryCount(const xcSubtitleManager& manager) {
    size_t count = 0;
    VisitDrawnEntries(manager, [&count](int64_t, int64_t) { ++count; });
    return count;
}

std::vector<VisibleTimes::Span> DrawnSpans(const ImageTimeline& images,
                                           const CueTimeMapping& timing) {
    std::vector<VisibleTimes::Span> spans;
    for (int i = 0; i < images.Count(); ++i) {
        const ImageSet& set = images.Set(i);
        // The end passed on is the set's last moment: 1000 to 2000 becomes 1000 to 1999. kOpenEnd
        // goes through untouched, as one less would be an ordinary time.
        spans.push_back(timing.MediaSpan(set.start, set.end == kOpenEnd ? kOpenEnd : set.end - 1));
    }
    return spans;
}

std::vector<VisibleTimes::Span> DrawnSpans(const xcSubtitleManager& manager,
                                           const CueTimeMapping& timing) {
    std::vector<VisibleTimes::Span> spans;
    VisitDrawnEntries(manager, [&spans, &timing](int64_t start, int64_t end) {
        spans.push_back(timing.MediaSpan(start, end));
    });
    return spans;
}

std::string LooksLike(const std::string& bytes) {
    const std::string text = AsciiLower(bytes);
    // Skips white space and byte order marks, in any order, so that the tests anchored at the
    // start meet the first real character.
    const size_t start = text.find_first_not_of(" \t\r\n\xef\xbb\xbf\xfe\xff");
    const std::string head = start == std::string::npos ? "" : text.substr(start, 1024);
    if (head.rfind("<!doctype html", 0) == 0 || head.rfind("<html", 0) == 0 ||
        head.find("<html") != std::string::npos || head.find("<body") != std::string::npos)
        return "looks like an HTML page";
    // The second number may be missing: "[10][25]" and "[10][]" match at the start of any line in
    // the head, "[10]" alone does not.
    static const std::regex mpl2("(^|\n)\\[[0-9]+\\]\\[[0-9]*\\]");
    static const std::regex microDvd("(^|\n)\\{[0-9]+\\}\\{[0-9]*\\}");
    if (std::regex_search(head, mpl2)) return "looks like MPL2, not SubRip";
    if (std::regex_search(head, microDvd)) return "looks like MicroDVD, not SubRip";
    return {};
}

std::string NothingDrawn(const std::string& path, const xcSubtitleManager& manager,
                         const SubtitleCheck& check, const std::string& bytes) {
    if (DrawnEntryCount(manager) > 0) return {};
    std::string cause = LooksLike(bytes);
    if (cause.empty() && check.level == SubtitleCheckLevel::kWarning) {
        // The path is put in front again below, so a message that already starts with it loses it
        // here.
        const std::string prefix = path + ": ";
        cause = check.message.rfind(prefix, 0) == 0 ? check.message.substr(prefix.size())
                                                    : check.message;
    }
    if (cause.empty()) {
        size_t entries = 0;
        manager.VisitEntries([&entries](const auto& table) { entries = table.size(); });
        cause = entries == 0 ? "no cue"
                             : "no cue with text to draw after time 0 (" + std::to_string(entries) +
                                   (entries == 1 ? " entry)" : " entries)");
    }
    return path + ": nothing would be drawn: " + cause;
}
