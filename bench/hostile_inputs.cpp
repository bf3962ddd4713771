// What hostile input costs: the per-frame cost of an absurd outline width
// with and without a cue on screen, the time the host takes to refuse a
// file far too large to be subtitles and one of random bytes, the peak
// memory of a burn whose one cue is megabytes long; then, each beside
// ffmpeg's figure for the same burn (both measured with /usr/bin/time -v):
// long image subtitle tracks at 1080p and 8K, and styled scripts that ask
// libass for absurd sizes.
// Usage: bench_hostile_inputs [SCRATCH_DIR] [--skip-8k]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "hook/hook.h"
#include "platform/picture.h"
#include "support/pgs_writer.h"  // tests/support

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    // The temporary stream is closed at the semicolon, so the file is complete when the function
    // returns and another program can read it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs a program to its end; its wall time and peak resident memory.
struct Run {
    // The exit status, or 128 plus the signal's number if a signal ended the program: 137 for
    // SIGKILL. -1 means not run.
    int status = -1;
    double seconds = 0;
    long peakKb = 0;
};

// The arguments are taken by value because execvp wants pointers to writable characters.
Run RunProgram(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    Run run;
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execvp(argv[0], argv.data());
        // Reached only if execvp failed; 127 is what a shell gives for a command it can't find.
        // _exit leaves out the exit handlers and stream buffers the child has copied from the
        // parent.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child, where getrusage would give the largest peak among
    // the children waited for so far. Linux counts ru_maxrss in kilobytes.
    wait4(pid, &status, 0, &usage);
    run.seconds = SecondsSince(start);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.peakKb = usage.ru_maxrss;
    return run;
}

// One plug-in instance at 1280 x 720 with an outline `lwidth` wide: the time
// of a frame at `ptsMs`, each after one at `beforeMs` (the same time: the
// frame draws nothing new; a time without the cue: the cue is drawn anew).
double SecondsPerFrame(const std::string& srt, int lwidth, int64_t ptsMs, int64_t beforeMs,
                       int frames) {
    constexpr int kWidth = 1280;
    constexpr int kHeight = 720;
    std::vector<std::string> items = {"subburn",
                                      "-width",
                                      std::to_string(kWidth),
                                      "-height",
                                      std::to_string(kHeight),
                                      "-fy",
                                      "660",
                                      "-fh",
                                      "32",
                                      "-lwidth",
                                      std::to_string(lwidth),
                                      "-file",
                                      srt};
    std::vector<char*> argv;
    for (std::string& item : items) argv.push_back(item.data());
    argv.push_back(nullptr);
    void* context = nullptr;
    HookConfigure(&context, static_cast<int>(items.size()), argv.data());
    // One 4:2:0 frame, 1280 * 720 * 3 / 2 = 1382400 bytes, plus the padding, filled with one
    // value.
    std::vector<uint8_t> bytes(
        static_cast<size_t>(avpicture_get_size(PIX_FMT_YUV420P, kWidth, kHeight)) + kPicturePadding,
        100);
    AVPicture picture{};
    // Only points the picture's planes into `bytes`, which therefore has to outlive the
    // HookProcess calls. The same picture is drawn on again in the frames that follow.
    avpicture_fill(&picture, bytes.data(), PIX_FMT_YUV420P, kWidth, kHeight);
    // The first frame makes the instance's buffers; the frames after it are
    // what a burn costs per frame.
    HookProcess(context, &picture, PIX_FMT_YUV420P, kWidth, kHeight, ptsMs * 1000);
    double seconds = 0;
    for (int i = 0; i < frames; ++i) {
        // Outside the timing. It sets what the plug-in last saw: a time without the cue makes the
        // timed call below draw it anew, the same time lets it keep what it has.
        HookProcess(context, &picture, PIX_FMT_YUV420P, kWidth, kHeight, beforeMs * 1000);
        const Clock::time_point start = Clock::now();
        HookProcess(context, &picture, PIX_FMT_YUV420P, kWidth, kHeight, ptsMs * 1000);
        seconds += SecondsSince(start);
    }
    // `frames` must be above 0.
    seconds /= frames;
    HookRelease(context);
    return seconds;
}

// A program's wall time and peak resident memory as /usr/bin/time -v
// reports them; a run past `limitSeconds` is stopped and says so.
struct TimedRun {
    int status = -1;
    double seconds = 0;
    long peakMb = 0;
    bool stopped = false;
};

// The command runs under timeout, and that under time, so the peak is read from time's report
// while the seconds are RunProgram's and include starting both wrappers.
TimedRun RunTimed(const std::vector<std::string>& command, const std::string& report,
                  int limitSeconds) {
    std::vector<std::string> args = {"/usr/bin/time", "-v",      "-o",
                                     report,          "timeout", std::to_string(limitSeconds)};
    args.insert(args.end(), command.begin(), command.end());
    const Run run = RunProgram(args);
    TimedRun timed;
    timed.status = run.status;
    timed.seconds = run.seconds;
    // timeout exits with 124 when the limit is reached; 128 + 9 is an end by SIGKILL, which is
    // counted as stopped as well.
    timed.stopped = run.status == 124 || run.status == 128 + 9;
    std::ifstream file(report);
    for (std::string line; std::getline(file, line);) {
        // The figure follows the key on its line: "(kbytes): 204800" gives 200 MB. If the report
        // is absent or lacks the line, the peak stays 0.
        const std::string key = "Maximum resident set size (kbytes): ";
        const size_t at = line.find(key);
        if (at != std::string::npos)
            timed.peakMb = std::atol(line.c_str() + at + key.size()) / 1024;
    }
    // Removed so that a later run which writes no report can't be given this one's figure.
    unlink(report.c_str());
    return timed;
}

std::string Figure(const TimedRun& run) {
    char text[96];
    // Stopped is asked first, since a stopped run has a non-zero status too and would otherwise
    // read as failed.
    std::snprintf(text, sizeof text, "%7.2f s %6ld MB%s", run.seconds, run.peakMb,
                  run.stopped       ? " (stopped)"
                  : run.status != 0 ? " (failed)"
                                    : "");
    return text;
}

// Test pictures at 25 frames a second, encoded with the quickest preset, as this step is
// preparation and not timed.
void MakeVideo(const std::string& path, int width, int height, int seconds) {
    RunProgram({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                "testsrc2=size=" + std::to_string(width) + "x" + std::to_string(height) +
                    ":rate=25:duration=" + std::to_string(seconds),
                "-c:v", "libx264", "-preset", "ultrafast", path});
}

// `captions` display sets of one object each, every `everyMs`, each cleared
// after `showMs`; the objects hold runs `run` pixels long, one in `period`
// drawn, so that they take room in the file as captions of text do.
void WriteCaptionTrack(const std::string& path, int captions, int canvasWidth, int canvasHeight,
                       int width, int height, int64_t everyMs, int64_t showMs, int run,
                       int period) {
    std::vector<pgs::DisplaySet> sets;
    for (int i = 0; i < captions; ++i) {
        pgs::DisplaySet set;
        // Sets are written in time order, which holds as long as showMs is below everyMs: with 400
        // and 300, caption 1 appears at 400 ms, after caption 0 is cleared at 300.
        set.ms = i * everyMs;
        set.canvasWidth = canvasWidth;
        set.canvasHeight = canvasHeight;
        set.palette = {{0, 16, 128, 128, 0}, {1, 235, 128, 128, 255}};
        // Centred, 40 rows above the bottom edge: 1700x150 on 1920x1080 lands at x = 110, y = 890.
        // The object starts out filled with index 0, the gaps.
        pgs::Object object =
            pgs::Filled((canvasWidth - width) / 2, canvasHeight - height - 40, width, height, 0);
        for (size_t p = 0; p < object.indices.size(); ++p) {
            // The pattern moves 3 pixels per caption, so a caption's picture differs from the one
            // before it.
            const size_t x = p % static_cast<size_t>(width) + static_cast<size_t>(i) * 3;
            // With run 10 and period 5, caption 0 draws columns 0 to 9, leaves 10 to 49 empty and
            // draws again from 50; caption 1 draws 0 to 6 and then 47 to 56.
            object.indices[p] = static_cast<uint8_t>(x / run % period == 0 ? 1 : 0);
        }
        set.objects.push_back(std::move(object));
        sets.push_back(std::move(set));
        // A set without objects takes the caption off the screen.
        pgs::DisplaySet clear;
        clear.ms = i * everyMs + showMs;
        clear.canvasWidth = canvasWidth;
        clear.canvasHeight = canvasHeight;
        sets.push_back(std::move(clear));
    }
    pgs::WriteSup(path, sets);
}

// subburn and ffmpeg burning the same subtitles into the same video.
void CompareBurns(const std::string& label, const std::string& host, const std::string& video,
                  const std::string& subtitles, const std::vector<std::string>& ffmpegFilter,
                  const std::string& dir, int limitSeconds) {
    // Both programs write to this one path in turn; ffmpeg's -y lets it replace the first result.
    const std::string out = dir + "/hostile-compare.mkv";
    const TimedRun ours = RunTimed({host, "burn", video, subtitles, out, "--quiet", "--encoder",
                                    "libx264", "--preset", "ultrafast"},
                                   dir + "/time-ours.txt", limitSeconds);
    std::vector<std::string> ffmpeg = {"ffmpeg", "-loglevel", "error", "-y", "-i", video};
    ffmpeg.insert(ffmpeg.end(), ffmpegFilter.begin(), ffmpegFilter.end());
    ffmpeg.insert(ffmpeg.end(), {"-c:v", "libx264", "-preset", "ultrafast", out});
    const TimedRun theirs = RunTimed(ffmpeg, dir + "/time-ffmpeg.txt", limitSeconds);
    // A ratio below 1 means subburn needed less memory. It is printed as 0.00 when there is no
    // peak for ffmpeg to divide by.
    std::fprintf(stderr, "  %-34s subburn %s   ffmpeg %s   peak ratio %.2f\n", label.c_str(),
                 Figure(ours).c_str(), Figure(theirs).c_str(),
                 theirs.peakMb > 0 ? static_cast<double>(ours.peakMb) / theirs.peakMb : 0.0);
    unlink(out.c_str());
}

void ImageTracks(const std::string& host, const std::string& dir, bool with8k) {
    std::fprintf(stderr, "image subtitle tracks, libx264 ultrafast\n");
    const std::string video = dir + "/hostile-1080p.mp4";
    MakeVideo(video, 1920, 1080, 10);
    const std::string film = dir + "/hostile-film.sup";
    // 1500 captions 400 ms apart make a track of 600 s over a 10 s video, so only the first 25
    // start within it. What a program spends on the rest shows in its time and peak memory.
    WriteCaptionTrack(film, 1500, 1920, 1080, 1700, 150, 400, 300, 10, 5);
    // Element 1 is replaced by the track's path before use. shortest=1 ends the output with the
    // shorter input, here the video.
    const std::vector<std::string> overlay = {"-i", "", "-filter_complex",
                                              "[0:v][1:s]overlay=shortest=1"};
    std::vector<std::string> filmOverlay = overlay;
    filmOverlay[1] = film;
    CompareBurns("1500 captions 1700x150, 1080p 10 s", host, video, film, filmOverlay, dir, 600);
    // The 1080p files are deleted before the 8K ones are made, which keeps down the scratch space
    // needed at one time.
    unlink(film.c_str());
    unlink(video.c_str());
    if (!with8k) return;
    const std::string video8k = dir + "/hostile-8k.mp4";
    MakeVideo(video8k, 7680, 4320, 2);
    const std::string large = dir + "/hostile-8k.sup";
    // 100 sets 100 ms apart last 10 s, of which the 2 s video shows the first 20. Runs of 512 with
    // a period of 2 draw about half of the object's pixels.
    WriteCaptionTrack(large, 100, 7680, 4320, 7600, 1400, 100, 80, 512, 2);
    std::vector<std::string> largeOverlay = overlay;
    largeOverlay[1] = large;
    CompareBurns("100 sets 7600x1400 on 8K, 2 s", host, video8k, large, largeOverlay, dir, 600);
    unlink(large.c_str());
    unlink(video8k.c_str());
}

// `info` goes into the [Script Info] section and must end its own lines with a newline. The one
// event lasts from 0 to 5 s, as long as the clip StyledScripts makes.
std::string StyledScriptText(const std::string& info, const std::string& text) {
    return "[Script Info]\nScriptType: v4.00+\n" + info +
           "\n[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
           "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, "
           "Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, "
           "Encoding\nStyle: Default,DejaVu Sans,48,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,"
           "0,0,0,0,100,100,0,0,1,2,0,2,10,10,10,1\n\n[Events]\nFormat: Layer, Start, End, "
           "Style, Name, MarginL, MarginR, MarginV, Effect, Text\nDialogue: 0,0:00:00.00,"
           "0:00:05.00,Default,,0,0,0,," +
           text + "\n";
}

void StyledScripts(const std::string& host, const std::string& dir) {
    std::fprintf(stderr, "styled scripts on a 1080p 5 s clip, libx264 ultrafast\n");
    const std::string video = dir + "/hostile-styled.mp4";
    MakeVideo(video, 1920, 1080, 5);
    // libass scales sizes by frame height over PlayResY, here 1080 / 288 = 3.75, so \fs10000 asks
    // for glyphs about 37500 pixels high. \fscx and \fscy are percentages: 100000 is a
    // thousandfold. With PlayResY 1 the style's plain size of 48 becomes 48 * 1080 = 51840.
    const struct {
        const char* label;
        const char* info;
        const char* text;
    } cases[] = {
        {"\\fs10000", "PlayResY: 288\n", "{\\fs10000}Hello world"},
        {"\\fs100000", "PlayResY: 288\n", "{\\fs100000}Hello world"},
        {"\\fscx100000\\fscy100000", "PlayResY: 288\n", "{\\fscx100000\\fscy100000}Hello world"},
        {"PlayResX/Y: 1", "PlayResX: 1\nPlayResY: 1\n", "Hello world"},
    };
    const std::string script = dir + "/hostile-styled.ass";
    for (const auto& c : cases) {
        // The same script file is rewritten for each case; WriteFile has closed it before either
        // program starts.
        WriteFile(script, StyledScriptText(c.info, c.text));
        CompareBurns(c.label, host, video, script, {"-vf", "ass=" + script}, dir, 120);
    }
    unlink(script.c_str());
    unlink(video.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // A first argument that starts with a dash is an option, so --skip-8k alone leaves the scratch
    // directory at /tmp.
    const std::string dir = argc > 1 && argv[1][0] != '-' ? argv[1] : "/tmp";
    bool with8k = true;
    for (int i = 1; i < argc; ++i) with8k = with8k && std::string(argv[i]) != "--skip-8k";
    const std::string host = SUBBURN_HOST_PATH;

    const std::string cue = dir + "/hostile-cue.srt";
    // On screen from 1 to 2 s: the calls below use 1500 ms for a time with the cue and 5000 ms for
    // one without.
    WriteFile(cue, "1\n00:00:01,000 --> 00:00:02,000\nThe quick brown fox\n");
    std::fprintf(stderr, "plug-in Process at 1280x720, YUV 4:2:0\n");
    for (const int lwidth : {2, 40000}) {
        // The frame counts fall as the cost per frame rises: 1000 without a cue, 100 with it kept,
        // 5 with it redrawn. SecondsPerFrame makes its own instance on each call, so the order in
        // which the arguments are evaluated doesn't matter.
        std::fprintf(stderr,
                     "  -lwidth %5d  no cue: %10.6f s/frame   cue kept: %10.6f s/frame   cue "
                     "drawn anew: %10.6f s/frame\n",
                     lwidth, SecondsPerFrame(cue, lwidth, 5000, 5000, 1000),
                     SecondsPerFrame(cue, lwidth, 1500, 1500, 100),
                     SecondsPerFrame(cue, lwidth, 1500, 5000, 5));
    }

    const std::string clip = dir + "/hostile-clip.mkv";
    RunProgram({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                "testsrc=size=320x240:rate=25:duration=2", "-c:v", "ffv1", clip});
    const std::string out = dir + "/hostile-out.mkv";

    // The fixed seed gives the same noise on each run, so the figures can be compared.
    std::mt19937 random(20);
    std::string noise(10'000'000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    const std::string noisy = dir + "/hostile-noise.srt";
    WriteFile(noisy, noise);
    // Has the look of a subtitle line, so the file is refused for its size and not for random
    // content as the noise is.
    const std::string line = "00:00:01,000 --> 00:00:02,000 some subtitle text here\n";
    const std::string huge = dir + "/hostile-1gb.srt";
    {
        // Written line by line, so this program does not hold the gigabyte itself. The block ends
        // the stream's life, and so completes the file, before the host opens it.
        std::ofstream file(huge, std::ios::binary);
        for (size_t written = 0; written < (size_t{1} << 30); written += line.size()) file << line;
    }
    std::fprintf(stderr, "refusing a subtitle file (burn, exit status 1 expected)\n");
    for (const std::string& path : {noisy, huge}) {
        const Run run = RunProgram({host, "burn", clip, path, out, "--quiet"});
        // Skips the directory and its slash to print the bare file name.
        std::fprintf(stderr, "  %-18s status %d  %7.3f s  peak %7ld MB\n",
                     path.substr(dir.size() + 1).c_str(), run.status, run.seconds,
                     run.peakKb / 1024);
    }

    const std::string longCue = dir + "/hostile-long-cue.srt";
    // One line without breaks, 27 bytes per repeat, so the text ends less than 27 bytes past 5
    // million.
    std::string words;
    while (words.size() < 5'000'000) words += "lorem ipsum dolor sit amet ";
    WriteFile(longCue, "1\n00:00:00,000 --> 00:00:02,000\n" + words + "\n");
    std::fprintf(stderr, "burn with one 5 MB cue\n");
    // Run with one and with four plug-in threads to show whether the peak grows with their number.
    for (const char* threads : {"1", "4"}) {
        const Run run = RunProgram({host, "burn", clip, longCue, out, "--quiet", "--encoder",
                                    "ffv1", "--plugin-threads", threads});
        std::fprintf(stderr, "  --plugin-threads %s  status %d  %7.3f s  peak %7ld MB\n", threads,
                     run.status, run.seconds, run.peakKb / 1024);
    }
    // Clears the 1 GiB file and the rest away before the comparisons below need room for their
    // videos.
    for (const std::string& path : {cue, clip, out, noisy, huge, longCue}) unlink(path.c_str());

    ImageTracks(host, dir, with8k);
    StyledScripts(host, dir);
    return 0;
}
