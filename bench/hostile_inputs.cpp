// What hostile input costs: the per-frame cost of an absurd outline width
// with and without a cue on screen, the time the host takes to refuse a
// file far too large to be subtitles and one of random bytes, and the peak
// memory of a burn whose one cue is megabytes long.
// Usage: bench_hostile_inputs [SCRATCH_DIR]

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

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs a program to its end; its wall time and peak resident memory.
struct Run {
    int status = -1;
    double seconds = 0;
    long peakKb = 0;
};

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
        _exit(127);
    }
    int status = 0;
    rusage usage{};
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
    std::vector<uint8_t> bytes(
        static_cast<size_t>(avpicture_get_size(PIX_FMT_YUV420P, kWidth, kHeight)) + kPicturePadding,
        100);
    AVPicture picture{};
    avpicture_fill(&picture, bytes.data(), PIX_FMT_YUV420P, kWidth, kHeight);
    // The first frame makes the instance's buffers; the frames after it are
    // what a burn costs per frame.
    HookProcess(context, &picture, PIX_FMT_YUV420P, kWidth, kHeight, ptsMs * 1000);
    double seconds = 0;
    for (int i = 0; i < frames; ++i) {
        HookProcess(context, &picture, PIX_FMT_YUV420P, kWidth, kHeight, beforeMs * 1000);
        const Clock::time_point start = Clock::now();
        HookProcess(context, &picture, PIX_FMT_YUV420P, kWidth, kHeight, ptsMs * 1000);
        seconds += SecondsSince(start);
    }
    seconds /= frames;
    HookRelease(context);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "/tmp";
    const std::string host = SUBBURN_HOST_PATH;

    const std::string cue = dir + "/hostile-cue.srt";
    WriteFile(cue, "1\n00:00:01,000 --> 00:00:02,000\nThe quick brown fox\n");
    std::fprintf(stderr, "plug-in Process at 1280x720, YUV 4:2:0\n");
    for (const int lwidth : {2, 40000}) {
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

    std::mt19937 random(20);
    std::string noise(10'000'000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    const std::string noisy = dir + "/hostile-noise.srt";
    WriteFile(noisy, noise);
    const std::string line = "00:00:01,000 --> 00:00:02,000 some subtitle text here\n";
    const std::string huge = dir + "/hostile-1gb.srt";
    {
        std::ofstream file(huge, std::ios::binary);
        for (size_t written = 0; written < (size_t{1} << 30); written += line.size()) file << line;
    }
    std::fprintf(stderr, "refusing a subtitle file (burn, exit status 1 expected)\n");
    for (const std::string& path : {noisy, huge}) {
        const Run run = RunProgram({host, "burn", clip, path, out, "--quiet"});
        std::fprintf(stderr, "  %-18s status %d  %7.3f s  peak %7ld MB\n",
                     path.substr(dir.size() + 1).c_str(), run.status, run.seconds,
                     run.peakKb / 1024);
    }

    const std::string longCue = dir + "/hostile-long-cue.srt";
    std::string words;
    while (words.size() < 5'000'000) words += "lorem ipsum dolor sit amet ";
    WriteFile(longCue, "1\n00:00:00,000 --> 00:00:02,000\n" + words + "\n");
    std::fprintf(stderr, "burn with one 5 MB cue\n");
    for (const char* threads : {"1", "4"}) {
        const Run run = RunProgram({host, "burn", clip, longCue, out, "--quiet", "--encoder",
                                    "ffv1", "--plugin-threads", threads});
        std::fprintf(stderr, "  --plugin-threads %s  status %d  %7.3f s  peak %7ld MB\n", threads,
                     run.status, run.seconds, run.peakKb / 1024);
    }
    for (const std::string& path : {cue, clip, out, noisy, huge, longCue}) unlink(path.c_str());
    return 0;
}
