/*
 * Picks a subcommand by the first argument and turns its return value into the exit status. main
 * leaves the choice to Dispatch, which sets up FFmpeg logging, answers the global help and version
 * options itself and otherwise looks the name up in kCommands. The usage text is printed from that
 * same table. Standard output is flushed last, since a failed flush can still change the status.
 */
#include <cstdio>
#include <cstring>

#include "host/cli/commands.h"
#include "host/cli/plugin_arguments.h"
#include "host/cli/plugin_option_help.h"
#include "host/media/ffmpeg_log.h"
#include "host/run/run_report.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {
struct Command {
    const char* name;
    int (*run)(int, char**);
    const char* summary;
};

// A row here both lists a command and makes it runnable. Names of more than 8 characters would
// push their summary out of the column in PrintUsage.
const Command kCommands[] = {
    {"burn", RunBurnCommand, "burn subtitles into a video"},
    {"preview", RunPreviewCommand, "write one frame with its subtitle as PNG or JPEG"},
    {"cues", RunCuesCommand, "show what the reader makes of a subtitle file"},
    {"tracks", RunTracksCommand, "list the subtitle tracks of a media file"},
    {"demo", RunDemoCommand, "burn bundled subtitles into a generated clip"},
};

void PrintUsage(FILE* out) {
    std::fprintf(out,
                 "usage: subburn COMMAND [ARGS...]\n"
                 "       subburn COMMAND --help\n\ncommands:\n");
    for (const Command& c : kCommands) std::fprintf(out, "  %-8s %s\n", c.name, c.summary);
}

void PrintHelp(FILE* out) {
    PrintUsage(out);
    std::fprintf(out,
                 "\nexamples:\n"
                 "  subburn burn movie.mkv movie.srt movie-subbed.mp4\n"
                 "  subburn preview movie.mkv movie.srt --at 0:12:34 check.png -fh 30\n"
                 "  subburn cues movie.srt --at 754000\n"
                 "  subburn tracks movie.mkv\n"
                 "  subburn demo\n"
                 "\nplug-in options of burn and preview (single dash, after the file names):\n");
    PrintPluginOptions(out);
    PrintExitStatuses(out);
    std::fprintf(out,
                 "\nsubburn COMMAND --help lists the options of each command. Options come\n"
                 "before '--'; a file name that begins with '-' goes after it:\n"
                 "  subburn burn -fh 30 -- -movie.mkv movie.srt out.mp4\n");
}

int Dispatch(int argc, char** argv) {
    // The libraries' own chatter (encoder statistics) is not for users;
    // their errors are.
    av_log_set_level(AV_LOG_ERROR);
    RouteFfmpegLog();
    // A missing command is an error, so usage goes to stderr with status 2, while help that was
    // asked for goes to stdout with status 0.
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        PrintHelp(stdout);
        return 0;
    }
    if (!std::strcmp(argv[1], "--version")) {
        std::printf("subburn %s\n", SUBBURN_VERSION);
        return 0;
    }
    for (const Command& c : kCommands) {
        // The shifted vector makes the command's name its argv[0], so its own arguments start at
        // index 1.
        if (!std::strcmp(argv[1], c.name)) return c.run(argc - 1, argv + 1);
    }
    std::fprintf(stderr, "subburn: unknown command '%s' (see subburn --help)\n", argv[1]);
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    // The flush is the left operand and so runs whatever the status is. A failing command keeps
    // its own status; only a 0 turns into 1 when the flush fails.
    const int status = Dispatch(argc, argv);
    // A listing cut short by a full disk or a closed pipe fails the run.
    return FlushStandardOutput() || status != 0 ? status : 1;
}
