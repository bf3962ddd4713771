/*
 * Answers lookups from the 8-bit event table, with the text read from the first byte on and null
 * in the UTF-16 slots.
 */
#include "subtitle/ass/xc_ass_parser.h"

#include "subtitle/cue_lookup.h"

xcAssParser::xcAssParser() : AssParserBase(0) {}

const char* xcAssParser::GetText(int64_t time) { return LookupCues(events, time, resultText); }

const char16_t* xcAssParser::GetTextW(int64_t) { return nullptr; }

const char* xcAssParser::GetShownText(int64_t time) {
    return LookupCues(events, time, resultText, CueEnd::kExcluded);
}

const char16_t* xcAssParser::GetShownTextW(int64_t) { return nullptr; }
