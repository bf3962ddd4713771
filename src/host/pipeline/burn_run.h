#pragma once
// A whole burn as a command asks for it: the subtitles made ready, the
// input opened, the plug-in configured for its frames, the smart splice
// planned, the frames burnt (again in full when the splice gives up), and
// what happened told to the user and written into the report.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "demux/media_open.h"
#include "host/media/encoder_settings.h"
#include "host/media/span_filter.h"
#include "host/media/video_format.h"
#include "host/pipeline/burn_report.h"
#include "host/pipeline/plugin_chain.h"
#include "host/run/run_report.h"
#include "host/run/temporary_output.h"
#include "host/subtitles/prepared_subtitles.h"
#include "subtitle/cue_time_mapping.h"

struct BurnJob {
    std::string input;
    std::string subtitles;
    std::string output;
    MediaOpening opening;             // how the input is opened
    SubtitleOptions subtitleOptions;  // its warn and note are the job's
    EncoderSettings encoder;
    TimeSpan span;
    bool showProgress = true;
    bool keepAudio = true;
    // 0: by the frame's size; 1: decoding, the plug-in and encoding one
    // after another on one thread.
    int pluginThreads = 0;
    // SUBTITLES names INPUT: its track that is burnt is left out of the
    // output, unless kept.
    bool subtitlesAreInput = false;
    bool keepBurntTrack = false;
    bool smart = false;
    // Why the command rules a smart burn out (another encoding, another
    // plug-in); empty when it does not.
    std::string notSmart;
    // How the plug-in maps the cue times, for the frames a smart burn burns.
    CueTimeMapping timing;
    // Loads the plug-in and configures `copies` alike chains of it for
    // frames of `format`, reading `subtitles`.
    std::function<std::vector<PluginChain*>(const std::string& subtitles, const VideoFormat& format,
                                            int copies)>
        plugin;
    // What the user is told: notes (unless quiet) and warnings, each also
    // kept in the report.
    std::function<void(const std::string&)> note;
    std::function<void(const std::string&)> warn;
};

// Runs the burn and fills `report` with what it did. `output` receives the
// burnt output, uncommitted: FinishBurn puts it in place once the report is
// written. Throws HostError (UsageError for a value that does not fit the
// frame) when the burn cannot be done.
void RunBurn(const BurnJob& job, BurnReport& report, std::unique_ptr<TemporaryOutput>& output);

// An output a rerun with --skip-existing leaves alone: a file that its
// report (at `reportPath`, empty for none) says a run finished, or that
// opens as media with a video stream. A file of no bytes or of garbage, as
// a crash or another program may leave, is burnt again.
bool IsFinishedOutput(const std::string& path, const std::string& reportPath);

// Whether `path` is a file of some bytes that does not open as a video: no
// burn's output, and maybe what the user keeps there, which a burn does not
// replace unless told to.
bool HoldsOtherThanVideo(const std::string& path);

// Puts a burnt output in place and writes the run's report (none when
// `reportPath` is empty); the exit status of the run.
int FinishBurn(RunOutcome outcome, std::unique_ptr<TemporaryOutput> output, BurnReport& report,
               const std::string& reportPath, double runSeconds);
