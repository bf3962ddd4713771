#pragma once
// Owns one parser per format, chooses one for a file by its byte-order mark
// and its (case-sensitive) extension, and forwards the per-frame questions
// to the chosen one.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "subtitle/ass/xc_ass_parser.h"
#include "subtitle/ass/xc_ass_parser_u.h"
#include "subtitle/i_parser.h"
#include "subtitle/shown_cue.h"
#include "subtitle/srt/xc_srt_parser.h"
#include "subtitle/srt/xc_srt_parser_u.h"
#include "subtitle/subtitle_format.h"
#include "subtitle/timed_entry.h"

class xcSubtitleManager {
  public:
    xcSubtitleManager();
    xcSubtitleManager(const xcSubtitleManager&) = delete;
    xcSubtitleManager& operator=(const xcSubtitleManager&) = delete;
    virtual ~xcSubtitleManager();

    // Chooses a parser for the file at `path` and has it load the file.
    // False when no parser was chosen or the chosen one failed.
    bool Load(const char* path);
    // The same with a file's bytes and its syntax (FORMAT_SRT or FORMAT_ASS;
    // the byte-order mark still chooses UTF-16), for text whose name tells
    // no syntax, such as a media file's track written out.
    bool LoadBytesAs(const std::string& bytes, int32_t syntax);
    // Loads entries that come with their own times, a media track's events,
    // into the 8-bit parser of `syntax`: FORMAT_SRT takes each entry's text
    // as a cue's; FORMAT_ASS reads `header` (the script's info and styles)
    // and each entry as an event as the track stores it. Times are kept to
    // the millisecond and no line limit applies: that limit is a file's.
    // Without entries or header it chooses no parser, as an empty file.
    bool LoadEntries(int32_t syntax, const std::string& header,
                     const std::vector<TimedEntry>& entries);
    // Whether Load chooses a parser by the path's extension (.srt, .ass,
    // .ssa, byte for byte).
    static bool HasReaderExtension(const char* path);
    bool IsLoaded() const;
    const char* GetText(int64_t time);
    const char16_t* GetTextW(int64_t time);
    // What is on screen at `time`: entries end just before their end time.
    const char* GetShownText(int64_t time);
    const char16_t* GetShownTextW(int64_t time);
    // The entries GetShownText joins, one by one: `cues` is refilled, in
    // key order, keeping its storage. False, leaving `cues` as it was, when
    // GetShownText answers null (a negative time, or no parser chosen).
    bool GetShownCues(int64_t time, std::vector<ShownCue>* cues) const;
    // Adds to `cues` (shown ones), up to `most` in all, the entries that
    // decide where they are placed: those on screen when one of them came
    // on screen, and so on back, marked not shown. Keeps key order.
    void AddPlacingCues(std::vector<ShownCue>* cues, size_t most) const;

    // The format code chosen by the last Load, FORMAT_NONE when none was.
    int32_t ActiveFormat() const { return activeFormat; }

    // Calls `visit` with the entry table (a map from key to entries with
    // start, end and text) of the chosen parser; not at all when none was
    // chosen. For tools that list what a file holds.
    template <typename Visitor>
    void VisitEntries(Visitor&& visit) const;

    // The code page of the 8-bit text of the last file loaded: UTF-8 when
    // the whole file is UTF-8; otherwise the one its ASS styles' character
    // set names, else CP_ACP (the ANSI code page). CP_ACP for UTF-16 files.
    UINT TextCodePage() const { return textCodePage; }

    // Whether the last file whose first two bytes were read began FF FE.
    bool isUtf16 = false;
    // Off: the extension is compared byte for byte with the lower-case
    // names. On (tools that read what people name): in any letter case.
    bool extensionAnyCase = false;

  private:
    void ResetChoice();
    bool LoadChosen(const std::string& bytes, int32_t syntax);
    IParser* ActiveParser() const;
    // The code page of 8-bit text that is all UTF-8 (`utf8`) or not.
    UINT EightBitCodePage(bool utf8) const;

    int32_t activeFormat = FORMAT_NONE;
    UINT textCodePage = CP_ACP;
    std::unique_ptr<xcAssParser> assParser;
    std::unique_ptr<xcSrtParser> srtParser;
    std::unique_ptr<xcAssParserU> assParserU;
    std::unique_ptr<xcSrtParserU> srtParserU;
    std::map<int32_t, IParser*> parsers;
};

template <typename Visitor>
void xcSubtitleManager::VisitEntries(Visitor&& visit) const {
    switch (activeFormat) {
        case FORMAT_SRT:
            visit(srtParser->Cues());
            break;
        case FORMAT_SRT_U:
            visit(srtParserU->Cues());
            break;
        case FORMAT_ASS:
            visit(assParser->Events());
            break;
        case FORMAT_ASS_U:
            visit(assParserU->Events());
            break;
        default:
            break;
    }
}
