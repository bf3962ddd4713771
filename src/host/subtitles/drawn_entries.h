#pragma once
// Whether anything of a loaded subtitle file would be drawn, and if not,
// what the file looks like instead.

#include <string>
#include <vector>

#include "bitmap/image_timeline.h"
#include "host/subtitles/subtitle_check.h"
#include "host/subtitles/visible_times.h"
#include "subtitle/cue_time_mapping.h"
#include "subtitle/xc_subtitle_manager.h"

// Entries that show after time 0 (start not after end, end above 0) with a
// drawn text that holds more than white space. Text before any timing line
// spans 0 to 0 and does not count.
size_t DrawnEntryCount(const xcSubtitleManager& manager);

// When each of those entries shows on the video, in file order, its times
// mapped by `timing` as the plug-in maps them: from its start to its end,
// both included.
std::vector<VisibleTimes::Span> DrawnSpans(const xcSubtitleManager& manager,
                                           const CueTimeMapping& timing);
// When each of an image track's images shows on the video, forced or not.
std::vector<VisibleTimes::Span> DrawnSpans(const ImageTimeline& images,
                                           const CueTimeMapping& timing);

// What the user should hear of entries too long to be drawn whole (see
// kMostDrawnUnits), naming `path`; empty when there are none.
std::string CutEntries(const std::string& path, const xcSubtitleManager& manager);

// What a file without such entries seems to be ("looks like an HTML page",
// "looks like MPL2, not SubRip", ...), judged by its ASCII bytes; empty
// when it looks like none of these.
std::string LooksLike(const std::string& bytes);

// Why nothing of the file at `path` (`bytes`, loaded into `manager`,
// checked as `check`) would be drawn, naming the file: what it looks like,
// else the check's warning, else "no cue". Empty when something would.
std::string NothingDrawn(const std::string& path, const xcSubtitleManager& manager,
                         const SubtitleCheck& check, const std::string& bytes);
