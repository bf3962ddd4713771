/*
 * Runs the host program and other tools as child processes for the end-to-end tests, makes their
 * input clips and reads media files back in a form that can be compared. RunHost and RunProgram
 * wait for the child and return its status and output; StartHost returns at once, and its pid goes
 * to WaitHost later. DecodeFile turns a clip or a result into times, luma and checksums, and
 * Compare counts the pixels in which two such frames differ. Starting a child touches state of the
 * whole test process: the environment, and in StartHost the signal actions too.
 */
#include "e2e_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

extern "C" {
#include <libavutil/crc.h>
#include <libavutil/imgutils.h>
}

#include "host/media/ffmpeg_handles.h"
#include "host/media/input_video.h"
#include "host/media/test_pattern.h"
#include "support/test_paths.h"

// Passed to posix_spawnp below, so a child sees the environment as it is at that moment, with what
// QuietLeakChecker has just set.
extern char** environ;

namespace e2e {
namespace {
// Under the leak checker the child would end its stderr with a list of the
// suppressions it used; the tests read that stderr as the user would.
void QuietLeakChecker() {
    const char* options = std::getenv("LSAN_OPTIONS");
    // Nothing to do without the variable. A setting already there is kept, which also stops a
    // second call from appending the option again.
    if (!options || std::strstr(options, "print_suppressions")) return;
    // Options are joined by colons: "a=1" becomes "a=1:print_suppressions=0". The text is copied
    // before setenv replaces the string `options` points to.
    std::string quiet = std::string(options) + ":print_suppressions=0";
    setenv("LSAN_OPTIONS", quiet.c_str(), 1);
}

// Starts `items` (a program found on PATH and its arguments). The child
// starts with the default action for every signal that ends a process,
// whatever the test runner ignores, except for `ignored`.
int SpawnProgram(std::vector<std::string> items, const std::string& outPath,
                 const std::string& errPath, const std::vector<int>& ignored = {}) {
    // Has to come before the spawn, which hands the child the environment.
    QuietLeakChecker();
    std::vector<char*> argv;
    // The pointers lead into `items`, taken by value so that the strings are writable and outlive
    // the spawn. The list must end with a null pointer.
    for (std::string& s : items) argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With an empty stdin the child can neither wait for a terminal nor take input meant for the
    // test runner.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, while a handled one falls back to its default
    // by itself. Signals in `ignored` are left out of the set, so the child inherits the parent's
    // SIG_IGN for them.
    for (int signo : {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2})
        if (std::find(ignored.begin(), ignored.end(), signo) == ignored.end())
            sigaddset(&defaults, signo);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without this flag the set above has no effect.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    // Returns the error number itself instead of setting errno, and looks in PATH only when the
    // name has no slash.
    int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    // Released before the result is checked, so that the throw below leaks neither object.
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + items[0]);
    return pid;
}

int Spawn(const std::vector<std::string>& args, const std::string& outPath,
          const std::string& errPath, const std::vector<int>& ignored = {}) {
    std::vector<std::string> items = {testpaths::HostPath()};
    items.insert(items.end(), args.begin(), args.end());
    return SpawnProgram(items, outPath, errPath, ignored);
}

// Waits for `pid`, whose output went to `dir`, and removes `dir`.
RunResult Collect(int pid, const std::string& dir) {
    RunResult result;
    // The wait comes first: only after the child has ended are its output files complete.
    result.status = WaitHost(pid);
    result.out = testpaths::ReadFile(dir + "/out");
    result.err = testpaths::ReadFile(dir + "/err");
    // When RunHost sends stdout to a path of its own there is no "out" here, and the failed unlink
    // does no harm.
    unlink((dir + "/out").c_str());
    unlink((dir + "/err").c_str());
    rmdir(dir.c_str());
    return result;
}

// Gives one byte a pixel, row after row without padding, so that the pixel at x, y is at y * width
// + x whatever the frame's format was. The size stays the same, so point sampling is enough.
std::vector<uint8_t> LumaOf(const AVFrame* frame) {
    std::vector<uint8_t> luma(static_cast<size_t>(frame->width) * frame->height);
    SwsPtr scaler(sws_getContext(
        frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
        frame->height, AV_PIX_FMT_GRAY8, SWS_POINT, nullptr, nullptr, nullptr));
    if (!scaler) throw std::runtime_error("no luma converter");
    uint8_t* planes[4] = {luma.data(), nullptr, nullptr, nullptr};
    int lines[4] = {frame->width, 0, 0, 0};
    sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, lines);
    return luma;
}

// Covers the samples in the frame's own format, colour included, which LumaOf leaves out. Equal
// checksums are meaningful only between frames of the same format and size.
uint32_t CrcOf(const AVFrame* frame) {
    auto format = static_cast<AVPixelFormat>(frame->format);
    int size = av_image_get_buffer_size(format, frame->width, frame->height, 1);
    if (size < 0) throw std::runtime_error("frame of unknown size");
    std::vector<uint8_t> samples(static_cast<size_t>(size));
    // The alignment of 1 packs the rows, so that padding bytes, whose content is arbitrary, stay
    // out of the checksum.
    av_image_copy_to_buffer(samples.data(), size, frame->data, frame->linesize, format,
                            frame->width, frame->height, 1);
    return av_crc(av_crc_get_table(AV_CRC_32_IEEE), 0, samples.data(), samples.size());
}
}  // namespace

RunResult RunHost(const std::vector<std::string>& args, const std::string& stdoutPath) {
    std::string dir = testpaths::MakeTempDir();
    // stderr goes to the temporary directory in either case, so a refusal can be read even when
    // stdout goes elsewhere.
    return Collect(Spawn(args, stdoutPath.empty() ? dir + "/out" : stdoutPath, dir + "/err"), dir);
}

RunResult RunProgram(const std::vector<std::string>& argv) {
    std::string dir = testpaths::MakeTempDir();
    return Collect(SpawnProgram(argv, dir + "/out", dir + "/err"), dir);
}

// Output is discarded and nothing is waited for: the caller can send the child signals, and has to
// collect it with WaitHost.
int StartHost(const std::vector<std::string>& args, const std::vector<int>& ignored) {
    // A child inherits what its parent ignores.
    std::vector<struct sigaction> kept(ignored.size());
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    // Ignored in the parent just for the spawn, since that is how the child comes to ignore them.
    // The old actions are kept and put back right after. The same list goes to Spawn, which would
    // otherwise reset these signals to their defaults.
    for (size_t i = 0; i < ignored.size(); ++i) sigaction(ignored[i], &ignore, &kept[i]);
    const int pid = Spawn(args, "/dev/null", "/dev/null", ignored);
    for (size_t i = 0; i < ignored.size(); ++i) sigaction(ignored[i], &kept[i], nullptr);
    return pid;
}

// Polls the child's open files under /proc until one is a temporary file in `dir`, so that a test
// can interrupt it in the middle of writing. Gives up after 6000 rounds of 5 ms, at least 30 s.
// For a process that is gone the listing is empty, and the wait runs out with false.
bool WaitUntilWriting(int pid, const std::string& dir) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    for (int i = 0; i < 6000; ++i) {
        for (const std::string& fd : ListDirectory(fds)) {
            char target[4096];
            // readlink adds no terminating zero, so the name is built from the length it returns.
            // A descriptor closed since the listing gives -1 and is passed over.
            const ssize_t n = readlink((fds + "/" + fd).c_str(), target, sizeof target - 1);
            if (n <= 0) continue;
            const std::string name(target, static_cast<size_t>(n));
            // Linux shows a file opened without a name as "dir/#" and its inode number; "dir/."
            // matches a hidden file. `dir` must be spelled as the kernel reports it, without
            // symbolic links or a slash at the end.
            if (name.rfind(dir + "/#", 0) == 0 || name.rfind(dir + "/.", 0) == 0) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Follows the shell's convention for a child ended by a signal: SIGTERM, 15, gives 143. -1 means
// the wait itself failed, as it does for a pid already collected, so each pid can be waited for
// once.
int WaitHost(int pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

void MakeClip(const std::string& path, int width, int height, int frames, bool audio,
              const std::string& encoder, const std::string& preset) {
    // Set for the whole process, so it also quiets libav in whatever the test does afterwards.
    av_log_set_level(AV_LOG_ERROR);
    TestPattern pattern;
    pattern.width = width;
    pattern.height = height;
    pattern.frames = frames;
    pattern.withAudio = audio;
    pattern.encoder.encoder = encoder;
    pattern.encoder.preset = preset;
    WriteTestPattern(path, pattern);
}

// Makes a one-second clip with a single cue from 0.2 s to `cueEndMs` and joins `copies` of it end
// to end, so the same cue comes back in each copy. The intermediate files stay beside `path`, for
// the caller to remove with its directory.
void MakeRepeatedCueClip(const std::string& path, int cueEndMs, const std::string& videoCodec,
                         const std::string& subtitleCodec, int copies) {
    const std::string srt = path + ".srt";
    const std::string one = path + ".one.mkv";
    const std::string list = path + ".list.txt";
    char cue[64];
    // Splits the milliseconds into seconds and the rest: 1500 gives 00:00:01,500. Minutes are
    // fixed at zero, so the end must lie below 60000.
    std::snprintf(cue, sizeof(cue), "1\n00:00:00,200 --> 00:00:%02d,%03d\nCue\n\n", cueEndMs / 1000,
                  cueEndMs % 1000);
    WriteFile(srt, cue);
    const RunResult made = RunProgram({"ffmpeg",
                                       "-nostdin",
                                       "-v",
                                       "error",
                                       "-y",
                                       "-f",
                                       "lavfi",
                                       "-t",
                                       "1",
                                       "-i",
                                       "testsrc=size=64x48:rate=25",
                                       "-i",
                                       srt,
                                       "-map",
                                       "0:v",
                                       "-map",
                                       "1",
                                       "-c:v",
                                       videoCodec,
                                       "-c:s",
                                       subtitleCodec,
                                       "-t",
                                       "1",
                                       one});
    if (made.status != 0)
        throw std::runtime_error("ffmpeg could not make " + one + ": " + made.err);
    std::string names;
    // The same file is listed once per copy; the concat demuxer moves each entry's times on by the
    // length of those before it.
    for (int i = 0; i < copies; ++i) names += "file '" + one + "'\n";
    WriteFile(list, names);
    // "-safe 0" admits the absolute paths in the list, "-map 0" keeps the subtitle stream along
    // with the video, and copying leaves the packets as they were encoded.
    const RunResult joined =
        RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "concat", "-safe", "0", "-i",
                    list, "-map", "0", "-c", "copy", path});
    if (joined.status != 0)
        throw std::runtime_error("ffmpeg could not join " + path + ": " + joined.err);
}

void MakeGopClip(const std::string& path, int seconds) {
    // Equal greatest and least distances of 25 frames, with scene detection off, put a keyframe at
    // each full second. The B-frames make packet order differ from display order, which a seek or
    // a cut has to cope with.
    const RunResult made = RunProgram({"ffmpeg",
                                       "-nostdin",
                                       "-v",
                                       "error",
                                       "-y",
                                       "-f",
                                       "lavfi",
                                       "-i",
                                       "testsrc2=size=160x120:rate=25",
                                       "-t",
                                       std::to_string(seconds),
                                       "-c:v",
                                       "libx264",
                                       "-g",
                                       "25",
                                       "-keyint_min",
                                       "25",
                                       "-sc_threshold",
                                       "0",
                                       "-bf",
                                       "3",
                                       "-pix_fmt",
                                       "yuv420p",
                                       path});
    if (made.status != 0)
        throw std::runtime_error("ffmpeg could not make " + path + ": " + made.err);
}

Decoded DecodeFile(const std::string& path) {
    Decoded decoded;
    InputVideo input(path);
    const AVFormatContext* format = input.format();
    // Maps a stream's index to its place in the two audio lists, or -1 if it isn't audio. Streams
    // of video, audio, subtitles and audio give -1, 0, -1, 1.
    std::vector<int> audioSlot(format->nb_streams, -1);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* par = format->streams[i]->codecpar;
        if (par->codec_type != AVMEDIA_TYPE_AUDIO) continue;
        audioSlot[i] = static_cast<int>(decoded.audioCodecs.size());
        decoded.audioCodecs.push_back(avcodec_get_name(par->codec_id));
        decoded.audioPackets.push_back(0);
    }
    PacketPtr packet = MakePacket();
    FramePtr frame = MakeFrame();
    // A packet may yield no frame or several, so this reads until the decoder has no more to give.
    // Luma and checksum are computed before the unref, which lets go of the samples.
    auto drain = [&] {
        while (input.ReceiveFrame(frame.get())) {
            decoded.frames.push_back({input.FrameTimeUs(frame.get()), frame->width, frame->height,
                                      LumaOf(frame.get()), CrcOf(frame.get())});
            av_frame_unref(frame.get());
        }
    };
    while (input.ReadPacket(packet.get())) {
        if (packet->stream_index == input.videoIndex()) {
            input.SendToDecoder(packet.get());
            drain();
        } else if (audioSlot[packet->stream_index] >= 0) {
            // Audio is only counted, never decoded.
            ++decoded.audioPackets[audioSlot[packet->stream_index]];
        }
        av_packet_unref(packet.get());
    }
    // A null packet marks the end of input and makes the decoder release the frames it held back
    // for reordering. Without it the last frames of a clip could be missing.
    input.SendToDecoder(nullptr);
    drain();
    return decoded;
}

// Looks at the rows from `top` up to but not including `bottom`, clamped to the picture. Frames of
// different sizes give a count of -1 and no comparison.
Difference Compare(const DecodedFrame& a, const DecodedFrame& b, int top, int bottom,
                   int threshold) {
    Difference d;
    if (a.width != b.width || a.height != b.height) {
        d.count = -1;
        return d;
    }
    for (int y = std::max(0, top); y < std::min(bottom, a.height); ++y) {
        for (int x = 0; x < a.width; ++x) {
            size_t i = static_cast<size_t>(y) * a.width + x;
            int diff = std::abs(a.luma[i] - b.luma[i]);
            // Taken over all the pixels, also those within the threshold, so it can be above zero
            // while the count is zero. With a threshold of 48 a difference of 48 isn't counted and
            // one of 49 is.
            d.largest = std::max(d.largest, diff);
            if (diff > threshold) ++d.count;
        }
    }
    return d;
}

std::vector<std::string> ListDirectory(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    // A directory that can't be opened counts as empty; WaitUntilWriting relies on this when the
    // process has ended.
    if (!d) return names;
    while (dirent* entry = readdir(d)) {
        std::string name = entry->d_name;
        // Other names with a leading dot are kept, since temporary files may have them and must be
        // found and removed too. The order is the file system's, not sorted.
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
    return names;
}

// Gives the packets of all audio streams in file order, in microseconds: with a time base of
// 1/1000, a time of 40 becomes 40000.
std::vector<PacketTime> AudioPacketTimes(const std::string& path) {
    std::vector<PacketTime> times;
    InputVideo input(path);
    PacketPtr packet = MakePacket();
    while (input.ReadPacket(packet.get())) {
        const AVStream* stream = input.format()->streams[packet->stream_index];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            times.push_back({av_rescale_q(packet->pts, stream->time_base, AV_TIME_BASE_Q),
                             av_rescale_q(packet->duration, stream->time_base, AV_TIME_BASE_Q)});
        av_packet_unref(packet.get());
    }
    return times;
}

std::vector<int64_t> KeyframeTimesUs(const std::string& path) {
    std::vector<int64_t> times;
    InputVideo input(path);
    PacketPtr packet = MakePacket();
    while (input.ReadPacket(packet.get())) {
        const AVStream* stream = input.format()->streams[packet->stream_index];
        // Reads the container's keyframe flag and decodes nothing.
        if (packet->stream_index == input.videoIndex() && (packet->flags & AV_PKT_FLAG_KEY))
            times.push_back(av_rescale_q(packet->pts, stream->time_base, AV_TIME_BASE_Q));
        av_packet_unref(packet.get());
    }
    // Packets are stored in decoding order, so the times are sorted to give display order.
    std::sort(times.begin(), times.end());
    return times;
}

bool Exists(const std::string& path) {
    struct stat st;
    // lstat doesn't follow links, so a symbolic link that leads nowhere still exists here.
    return lstat(path.c_str(), &st) == 0;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    // Binary mode writes the bytes unchanged, and an existing file is replaced. The stream closes
    // on return, so a program started afterwards sees the whole content.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

}  // namespace e2e
