#pragma once
// Tells whether a subtitle file will show, and if not why: the reasons the
// subtitle manager has for rejecting a file, spelled out for people.

#include <string>
#include <vector>

#include "subtitle/xc_subtitle_manager.h"

// Far above any real subtitle file; a larger one is no subtitle file.
constexpr long long kMaxSubtitleBytes = 256LL << 20;
constexpr char kTooLargeForSubtitles[] = "more than 256 MiB, too large for a subtitle file";

enum class SubtitleCheckLevel { kOk, kWarning, kError };

struct SubtitleCheck {
    SubtitleCheckLevel level = SubtitleCheckLevel::kOk;
    std::string message;  // names the file; for kOk a short summary
};

// Loads `path` into `manager` and explains the outcome. kError: no subtitles
// would be shown (missing or unreadable file, a path that is not a regular
// file, a file larger than kMaxSubtitleBytes, which is refused before it is
// read, unrecognised name, rejected by its reader); kWarning: the file loads
// but shows nothing. Only regular files are handed to the reader.
SubtitleCheck CheckSubtitleFile(const std::string& path, xcSubtitleManager& manager);

// The same with a manager of its own, for callers that only need the verdict.
SubtitleCheck CheckSubtitleFile(const std::string& path);

// Whether the name ends in .srt, .ass or .ssa, in any case.
bool HasSubtitleExtension(const std::string& path);

// What is wrong with the positional arguments INPUT SUBTITLES OUTPUT of
// `command` (burn, preview) as people mistype them: a subtitle file in
// INPUT's place (the two swapped), or a second subtitle file where only one
// is taken. Empty when neither.
std::string PositionalMixUp(const std::string& command, const std::vector<std::string>& given);

// HostError unless the subtitle file will show; a file that loads but holds
// no entry is a warning.
void RequireSubtitlesShow(const std::string& path);
