// subburn tracks: lists the subtitle streams of a media file, as --track
// chooses among them.

#include <cstdio>
#include <string>

#include "host/cli/command_line.h"
#include "host/cli/command_run.h"
#include "host/cli/commands.h"
#include "host/run/host_error.h"
#include "host/run/run_report.h"
#include "host/subtitles/track_progress.h"
#include "track/media_file.h"
#include "track/packet_reader.h"
#include "track/track_choice.h"

namespace {

// One table serves both the help text and RunCommand, so a new option goes here once.
const std::vector<HostOption> kTracksOptions = {
    {"quiet", nullptr, "no progress line"},
    {"help", nullptr, "show this help"},
};

// The options come from the table, but the output format and track selection rules are written out
// by hand and must be kept in step with the code that implements them.
void PrintTracksHelp(FILE* out) {
    std::fprintf(out,
                 "usage: subburn tracks FILE [--quiet]\n\n"
                 "Lists the subtitle streams of FILE (any file libavformat reads: a video\n"
                 "with subtitle tracks, or a subtitle file), one line each:\n"
                 "  NUMBER  CODEC  lang=CODE  title=\"TEXT\"  default  forced  events=N\n"
                 "NUMBER counts the subtitle streams from 0 (ffmpeg's s:N); --track of burn,\n"
                 "preview and cues takes it, or lang=CODE, title=TEXT or forced. Without\n"
                 "--track the stream flagged default is read, else the first. Counting the\n"
                 "events reads the file's packets once, without decoding any video.\n\n"
                 "options:\n");
    PrintHostOptions(out, kTracksOptions);
    PrintExitStatuses(out);
}

// Failures leave by exception, UsageError for a wrong argument count and HostError for the file;
// the only status returned here is 0.
int ListTracks(const CommandLine& line) {
    if (line.positionals.size() != 1)
        throw UsageError(std::string("tracks needs FILE (see subburn tracks --help; ") +
                         kDashNameHint + ")");
    const std::string& path = line.positionals[0];
    std::string error;
    std::unique_ptr<MediaFile> file = MediaFile::Open(path, &error);
    if (!file) throw HostError(error);
    // A copy of the list, which CountTrackEvents receives by pointer to update before it is
    // printed.
    std::vector<SubtitleTrack> tracks = file->tracks();
    // A file that opens but holds no subtitle streams is an error, not an empty listing.
    if (tracks.empty()) throw HostError(path + ": has no subtitle streams");
    TrackProgress progress(!line.Has("quiet"), path);
    // A failed count only gives a warning; the streams are still listed and the command still
    // succeeds.
    if (!CountTrackEvents(*file, &tracks, progress.Callback(), &error)) PrintWarning(error);
    // Progress is ended before the first stream is printed, keeping it apart from the listing.
    progress.Finish();
    for (const SubtitleTrack& track : tracks) std::printf("%s\n", DescribeTrack(track).c_str());
    return 0;
}

}  // namespace

int RunTracksCommand(int argc, char** argv) {
    return RunCommand("tracks", argc, argv, kTracksOptions, PrintTracksHelp, ListTracks);
}
