// Finding a subtitle track's events in a large Matroska file: a small clip
// with an SRT track, stream-copied end to end until the file is 2 GiB
// (SUBBURN_TRACK_SCAN_MIB to change), read the way `subburn tracks` and a
// burn read it (packets of the subtitle streams only, the video discarded
// in the demuxer), against reading the file's bytes once. Both run on a
// warm page cache, so the figure is the demuxing's own cost.
//
// Usage: bench_track_scan [DIR]   (default /tmp; the file is kept there
// between runs, as track_scan_MiB.mkv)

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "track/loaded_track.h"
#include "track/media_file.h"
#include "track/packet_reader.h"
#include "track/subtitle_source.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t FileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

// A 10 s 720p H.264 clip at a high rate, with ten cues, muxed into one
// Matroska segment; then as many copies of it as make `mib` MiB.
bool MakeLargeFile(const std::string& dir, int64_t mib, const std::string& path) {
    const std::string clip = dir + "/track_scan_clip.mkv";
    const std::string srt = dir + "/track_scan.srt";
    std::ofstream cues(srt);
    for (int i = 0; i < 10; ++i)
        cues << i + 1 << "\n00:00:0" << i << ",100 --> 00:00:0" << i << ",900\nCue " << i << "\n\n";
    cues.close();
    if (!Run("ffmpeg -nostdin -v error -y -f lavfi -t 10 -i testsrc2=size=1280x720:rate=25 -i " +
             srt + " -map 0:v -map 1 -c:v libx264 -preset ultrafast -b:v 40M -c:s copy -t 10 " +
             clip))
        return false;
    const int64_t copies = mib * (1 << 20) / FileSize(clip) + 1;
    const std::string list = dir + "/track_scan_list.txt";
    std::ofstream entries(list);
    for (int64_t i = 0; i < copies; ++i) entries << "file '" << clip << "'\n";
    entries.close();
    return Run("ffmpeg -nostdin -v error -y -f concat -safe 0 -i " + list + " -map 0 -c copy " +
               path);
}

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double ReadBytes(const std::string& path) {
    const Clock::time_point start = Clock::now();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return -1;
    static char buffer[1 << 20];
    while (std::fread(buffer, 1, sizeof buffer, file) > 0) {
    }
    std::fclose(file);
    return SecondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "/tmp";
    const char* sizeText = std::getenv("SUBBURN_TRACK_SCAN_MIB");
    const int64_t mib = sizeText ? std::atoll(sizeText) : 2048;
    const std::string path = dir + "/track_scan_" + std::to_string(mib) + ".mkv";
    if (FileSize(path) < mib * (1 << 20) && !MakeLargeFile(dir, mib, path)) {
        std::fprintf(stderr, "cannot make %s with ffmpeg\n", path.c_str());
        return 1;
    }
    const double mibRead = static_cast<double>(FileSize(path)) / (1 << 20);
    ReadBytes(path);  // warms the page cache
    const double bytesSeconds = ReadBytes(path);

    std::string error;
    Clock::time_point start = Clock::now();
    std::unique_ptr<MediaFile> file = MediaFile::Open(path, &error);
    if (!file) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::vector<SubtitleTrack> tracks = file->tracks();
    int reports = 0;
    if (!CountTrackEvents(
            *file, &tracks, [&](int64_t, int64_t) { ++reports; }, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const double countSeconds = SecondsSince(start);

    start = Clock::now();
    LoadedTrack loaded;
    if (!LoadTrack(path, "0", nullptr, &loaded, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const double loadSeconds = SecondsSince(start);

    std::printf("file: %.0f MiB, %lld subtitle events\n", mibRead,
                static_cast<long long>(tracks.empty() ? 0 : tracks[0].events));
    std::printf("reading the bytes:          %6.2f s  %7.0f MiB/s\n", bytesSeconds,
                mibRead / bytesSeconds);
    std::printf(
        "counting events (tracks):   %6.2f s  %7.0f MiB/s  %.2fx the byte read, "
        "%d progress reports\n",
        countSeconds, mibRead / countSeconds, countSeconds / bytesSeconds, reports);
    std::printf(
        "loading track 0 (burn):     %6.2f s  %7.0f MiB/s  %.2fx the byte read, "
        "%zu bytes of SRT\n",
        loadSeconds, mibRead / loadSeconds, loadSeconds / bytesSeconds,
        loaded.source->GetText() ? loaded.source->GetText()->bytes.size() : 0);
    return 0;
}
