#pragma once
// What the end-to-end tests share: running the built subburn, making small
// clips, and decoding outputs frame by frame.

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_paths.h"

namespace e2e {

struct RunResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Runs the built subburn with `args` and waits for it. With `stdoutPath`
// its standard output goes there instead of into RunResult::out.
RunResult RunHost(const std::vector<std::string>& args, const std::string& stdoutPath = "");
// Runs any program (found on PATH) with its arguments and waits for it.
RunResult RunProgram(const std::vector<std::string>& argv);
// Starts it without waiting; returns the process id. Output goes to
// /dev/null. The `ignored` signals are ignored in it from the start, as
// nohup or a shell's background job leaves them.
int StartHost(const std::vector<std::string>& args, const std::vector<int>& ignored = {});
int WaitHost(int pid);
// Waits (up to half a minute) until process `pid` has a new file open in
// `dir`: an unnamed one, or a temporary name beside an output. False when
// it never does.
bool WaitUntilWriting(int pid, const std::string& dir);

// A clip of the host's test pattern: lossless FFV1 in Matroska by default.
void MakeClip(const std::string& path, int width, int height, int frames, bool audio,
              const std::string& encoder = "ffv1", const std::string& preset = "");
// An H.264 clip made by ffmpeg, as smart burns take it: testsrc2 at 160x120,
// 25 fps, `seconds` long, a keyframe every second and B-frames.
void MakeGopClip(const std::string& path, int seconds);
// A one-second 64x48 clip at 25 fps (video coded `videoCodec`) with one cue,
// "Cue" from 0.2 s to `cueEndMs`, as a subtitle track coded `subtitleCodec`,
// stream-copied `copies` times end to end into the Matroska file `path`, as
// concatenated recordings are. Its parts are written beside `path`.
void MakeRepeatedCueClip(const std::string& path, int cueEndMs, const std::string& videoCodec,
                         const std::string& subtitleCodec, int copies);

struct DecodedFrame {
    int64_t timeUs;
    int width, height;
    std::vector<uint8_t> luma;  // width x height, converted to 8-bit luma
    uint32_t crc;               // of every sample of every plane, as decoded
};

struct Decoded {
    std::vector<DecodedFrame> frames;
    std::vector<std::string> audioCodecs;
    std::vector<int64_t> audioPackets;  // per audio stream
};

Decoded DecodeFile(const std::string& path);

// Rows [top, bottom) of the luma plane: how many pixels differ by more
// than `threshold`, and the largest difference.
struct Difference {
    int64_t count = 0;
    int largest = 0;
};
Difference Compare(const DecodedFrame& a, const DecodedFrame& b, int top, int bottom,
                   int threshold);

// Times in microseconds of the packets of a file's audio streams, in file
// order.
struct PacketTime {
    int64_t ptsUs;
    int64_t durationUs;
};
std::vector<PacketTime> AudioPacketTimes(const std::string& path);

// Times in microseconds of the video keyframes of a file, in rising order.
std::vector<int64_t> KeyframeTimesUs(const std::string& path);

// The names in a directory (without . and ..).
std::vector<std::string> ListDirectory(const std::string& dir);
bool Exists(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
using testpaths::ReadFile;

}  // namespace e2e
