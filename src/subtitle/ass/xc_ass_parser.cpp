/*
 * Answers time queries on 8-bit script events from the shared event table, and fills that table
 * from a track whose header and events arrive separately. The header is parsed first, because its
 * style lines set the character set by which the entries' text is then cleaned. Both lookups build
 * their answer in the same buffer, so each one overwrites the answer before it.
 */
#include "subtitle/ass/xc_ass_parser.h"

#include "platform/utf8_decoder.h"
#include "subtitle/ass/ass_fields.h"
#include "subtitle/cue_lookup.h"
#include "subtitle/subtitle_line_reader.h"

xcAssParser::xcAssParser() : AssParserBase(0) {}

const char* xcAssParser::GetText(int64_t time) { return LookupCues(events, time, resultText); }

const char16_t* xcAssParser::GetTextW(int64_t) { return nullptr; }

const char* xcAssParser::GetShownText(int64_t time) {
    return LookupCues(events, time, resultText, CueEnd::kExcluded);
}

const char16_t* xcAssParser::GetShownTextW(int64_t) { return nullptr; }

bool xcAssParser::LoadTrack(const std::string& header, const std::vector<TimedEntry>& entries) {
    lines.clear();
    events.clear();
    if (!header.empty() &&
        !ReadSubtitleLines(header, 0, LastLineEnd::kTrimmed, LeadingMark::kKept, lines))
        return false;
    // Drawn as UTF-8 when the whole track is, as a file is.
    utf8Text = IsValidUtf8(header.data(), header.size());
    // One entry that is not valid UTF-8 settles it for the whole track. This must be known before
    // ParseScript, which already cleans any dialogue lines of the header.
    for (size_t i = 0; utf8Text && i < entries.size(); ++i)
        utf8Text = IsValidUtf8(entries[i].text.data(), entries[i].text.size());
    // Entries are numbered on from the header's own dialogue lines: after two of those, the first
    // entry becomes event 3.
    int32_t eventNumber = ParseScript();
    for (const TimedEntry& entry : entries) {
        std::vector<xcString> fields;
        ReadSubtitleLines(entry.text, 0, LastLineEnd::kTrimmed, LeadingMark::kKept, fields);
        xcString value = fields.empty() ? xcString() : fields.front();
        value.TrimRight();
        NextField(value, ',');  // ReadOrder
        NextField(value, ',');  // Layer
        StoreEvent(std::move(value), entry.startMs, entry.endMs, eventNumber++);
    }
    loaded = true;
    return true;
}
