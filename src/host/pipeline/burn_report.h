#pragma once
// What one run of `subburn burn` did, for batch engines and their logs:
// written with --report FILE.json as one JSON object, on success, on a skip
// and on failure alike.

#include <cstdint>
#include <string>
#include <vector>

#include "host/media/span_filter.h"
#include "host/run/temporary_output.h"

struct BurnReport {
    std::string input;
    std::string subtitles;
    // The track read when SUBTITLES is a media file; trackNumber -1 otherwise.
    int trackNumber = -1;
    std::string trackCodec;
    std::string trackLanguage;
    std::string trackTitle;
    int64_t trackEvents = 0;
    std::string output;
    TimeSpan span;
    std::string encoder;
    int64_t frames = 0;
    double mediaSeconds = 0;  // length of the output
    double burnSeconds = 0;   // time the burn took
    double runSeconds = 0;    // time the whole run took
    bool skipped = false;
    bool smart = false;  // a smart burn spliced the video
    size_t copiedGops = 0;
    size_t reencodedGops = 0;
    double reencodedShare = 0;  // of the frames, 0 to 1
    // Where a smart burn's time went: reading the input's packets before
    // the burn, then the burn's time with no run encoding and with one.
    double scanSeconds = 0;
    double copySeconds = 0;
    double encodeSeconds = 0;
    std::vector<std::string> kept;      // streams and chapters of the input copied
    std::vector<std::string> dropped;   // those left out
    std::vector<std::string> notes;     // the lines printed, warnings apart
    std::vector<std::string> warnings;  // every warning printed
    int exitStatus = 0;
    std::string reason;  // why the run ended as it did

    // "done", "skipped", "failed", "usage" or "interrupted".
    std::string Outcome() const;
    std::string ToJson() const;
    // Writes the JSON into `target`, which the caller then commits, so that
    // a reader never sees half a report. HostError naming the file on failure.
    void WriteInto(const TemporaryOutput& target, const std::string& path) const;
    // HostError unless a report can be written at `path`, so that a run
    // fails before its burn rather than after it; UsageError for a path that
    // no report may replace (a block device, a socket).
    static void CheckWritable(const std::string& path);
    // Whether the report text `json` says that a run finished `output`
    // (burnt it, or found it finished).
    static bool SaysFinished(const std::string& json, const std::string& output);
};
