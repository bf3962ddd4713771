#include "host/subtitles/content_format.h"

#include <memory>
#include <vector>

#include "demux/media_open.h"
#include "host/run/host_error.h"
#include "host/subtitles/drawn_entries.h"
#include "host/subtitles/prepared_subtitles.h"
#include "host/subtitles/subtitle_check.h"
#include "subtitle/reader_extensions.h"
#include "track/media_file.h"
#include "track/packet_reader.h"

namespace {

// Whether the project's reader finds nothing to draw in the file.
bool ReaderDrawsNothing(const std::string& path) {
    xcSubtitleManager manager;
    const SubtitleCheck check = CheckSubtitleFile(path, manager);
    if (check.level == SubtitleCheckLevel::kError) return true;
    try {
        return !NothingDrawn(path, manager, check, PreparedSubtitles::ReadBytes(path)).empty();
    } catch (const HostError&) {
        return false;  // the reading proper says why
    }
}

// Whether a subtitle track of the file shows something: a format the
// probe only guesses at (LRC for a few bracketed lines) reads no event.
bool ShowsSomething(const MediaFile& file) {
    std::vector<SubtitleTrack> tracks = file.tracks();
    std::string error;
    if (tracks.empty() || !CountTrackEvents(file, &tracks, nullptr, &error)) return false;
    for (const SubtitleTrack& track : tracks)
        if (track.events > 0) return true;
    return false;
}

}  // namespace

std::string OtherFormatByContent(const std::string& path) {
    const int32_t syntax = SyntaxOfPath(path.c_str(), true);
    if (syntax == FORMAT_NONE) return "";
    const AVInputFormat* probed = ProbedFormat(path);
    if (!probed || !IsAllowedDemuxer(probed)) return "";
    const std::string name = probed->name;
    if ((syntax == FORMAT_SRT && name == "srt") || (syntax == FORMAT_ASS && name == "ass"))
        return "";
    std::string error;
    const std::unique_ptr<MediaFile> file = MediaFile::Open(path, &error);
    if (!file || !ShowsSomething(*file) || !ReaderDrawsNothing(path)) return "";
    return name;
}
