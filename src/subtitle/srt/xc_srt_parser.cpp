/*
 * Supplies the 8-bit side of the SubRip reader: time queries search the cue table that the base
 * class or LoadEntries fills, and the UTF-16 queries answer null. GetText and GetShownText both
 * hand the same resultText to the lookup, so they share one result buffer.
 */
#include "subtitle/srt/xc_srt_parser.h"

#include "subtitle/cue_lookup.h"
#include "subtitle/subtitle_line_reader.h"

// The text starts at the first byte; the end time starts one character
// after the arrow, skipping the space normally written there.
xcSrtParser::xcSrtParser() : SrtParserBase(0, 4) {}

const char* xcSrtParser::GetText(int64_t time) { return LookupCues(cues, time, resultText); }

const char16_t* xcSrtParser::GetTextW(int64_t) { return nullptr; }

const char* xcSrtParser::GetShownText(int64_t time) {
    return LookupCues(cues, time, resultText, CueEnd::kExcluded);
}

const char16_t* xcSrtParser::GetShownTextW(int64_t) { return nullptr; }

bool xcSrtParser::LoadEntries(const std::vector<TimedEntry>& entries) {
    lines.clear();
    cues.clear();
    int32_t number = 0;
    for (const TimedEntry& entry : entries) {
        // The key is raised before use, so the first entry gets 1 and entries with equal times
        // stay separate cues. An entry without text still gets its cue.
        Cue& cue = cues[++number];
        cue.start = entry.startMs;
        cue.end = entry.endMs;
        std::vector<xcString> textLines;
        ReadSubtitleLines(entry.text, 0, LastLineEnd::kTrimmed, LeadingMark::kKept, textLines);
        for (xcString& line : textLines) {
            line.TrimLeft();
            line.TrimRight();
            cue.text.Append(line);
            cue.text.Append("\n");
        }
    }
    if (cues.empty()) return false;
    loaded = true;
    return true;
}
