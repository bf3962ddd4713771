/*
 * Runs the demuxer over a file and hands the packets of the chosen streams to a callback. Both
 * passes first set which streams are kept and then share one read loop; one turns packet times
 * into milliseconds from the file's start, the other tallies the packets that show something. The
 * loop does not rewind, so a second pass on the same MediaFile goes on from where the first one
 * stopped.
 */
#include "track/packet_reader.h"

extern "C" {
#include <libavutil/mathematics.h>
}

namespace {

constexpr AVRational kMilliseconds = {1, 1000};
// Progress is told at most once per this many bytes.
constexpr int64_t kProgressStep = 8 << 20;

// Keeps the streams `wanted` says yes to and discards the rest.
template <typename Wanted>
void KeepStreams(const MediaFile& file, Wanted wanted) {
    AVFormatContext* format = file.format();
    // Every stream is set one way or the other, which also undoes the choice of an earlier pass.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        format->streams[i]->discard =
            wanted(static_cast<int>(i)) ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
}

// An unknown start counts as 0, so packet times then stay as the stream gives them.
int64_t FileStartMs(const AVFormatContext& format) {
    return format.start_time == AV_NOPTS_VALUE
               ? 0
               : av_rescale_q(format.start_time, AV_TIME_BASE_Q, kMilliseconds);
}

// Reads every packet the demuxer keeps, handing each to `each`.
template <typename Each>
bool ReadKeptPackets(const MediaFile& file, Each each, const ReadProgress& progress,
                     std::string* error) {
    AVFormatContext* format = file.format();
    TrackPacketPtr packet(av_packet_alloc());
    if (!packet) {
        *error = file.path() + ": out of memory";
        return false;
    }
    // avio_size gives a negative error code for input without a size, hence the clamps to 0 where
    // the total is reported.
    const int64_t total = format->pb ? avio_size(format->pb) : 0;
    int64_t nextReport = 0;
    for (;;) {
        const int status = av_read_frame(format, packet.get());
        // No packet is ready yet, which is neither the end nor a fault, so the read is tried
        // again.
        if (status == AVERROR(EAGAIN)) continue;
        if (status == AVERROR_EOF) break;
        if (status < 0) {
            *error = file.path() + ": cannot be read to its end: " + TrackAvError(status);
            return false;
        }
        each(*packet);
        // The packet's data is released here and the packet reused, so a callback must copy
        // whatever it wants to keep.
        av_packet_unref(packet.get());
        const int64_t done = format->pb ? avio_tell(format->pb) : 0;
        // The first packet reports at once, as nextReport starts at 0; after a report at byte 1000
        // the next waits for byte 8389608.
        if (progress && done >= nextReport) {
            progress(done, total > 0 ? total : 0);
            nextReport = done + kProgressStep;
        }
    }
    if (progress) progress(total > 0 ? total : 0, total > 0 ? total : 0);
    return true;
}

}  // namespace

bool IsEmptyEvent(AVCodecID codec, const AVPacket& packet) {
    if (packet.size <= 0) return true;
    // A mov_text sample begins with the two-byte length of its text, so two zero bytes mean no
    // text whatever follows.
    return codec == AV_CODEC_ID_MOV_TEXT && packet.size >= 2 && packet.data[0] == 0 &&
           packet.data[1] == 0;
}

bool ReadTrackPackets(const MediaFile& file, const SubtitleTrack& track,
                      const std::function<void(const TrackPacket&)>& each,
                      const ReadProgress& progress, std::string* error) {
    KeepStreams(file, [&](int index) { return index == track.streamIndex; });
    const AVStream& stream = *file.stream(track);
    const int64_t startMs = FileStartMs(*file.format());
    return ReadKeptPackets(
        file,
        [&](const AVPacket& packet) {
            // Some demuxers add streams while reading, after the discard flags were set, so the
            // index is checked again.
            if (packet.stream_index != track.streamIndex) return;
            // The decoding time stands in for a missing presentation time; a packet with neither
            // cannot be placed and is dropped.
            const int64_t pts = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
            if (pts == AV_NOPTS_VALUE) return;
            // With a time base of 1/90000, a pts of 216000 is 2400 ms; in a file starting at 1400
            // ms the packet starts at 1000.
            TrackPacket timed{&packet, av_rescale_q(pts, stream.time_base, kMilliseconds) - startMs,
                              packet.duration > 0
                                  ? av_rescale_q(packet.duration, stream.time_base, kMilliseconds)
                                  : 0};
            each(timed);
        },
        progress, error);
}

bool CountTrackEvents(const MediaFile& file, std::vector<SubtitleTrack>* tracks,
                      const ReadProgress& progress, std::string* error) {
    std::vector<int64_t> counts(file.format()->nb_streams, 0);
    KeepStreams(file, [&](int index) {
        return file.format()->streams[index]->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE;
    });
    const bool read = ReadKeptPackets(
        file,
        [&](const AVPacket& packet) {
            if (packet.stream_index < 0 ||
                static_cast<size_t>(packet.stream_index) >= counts.size())
                return;
            const AVCodecID codec = file.format()->streams[packet.stream_index]->codecpar->codec_id;
            if (!IsEmptyEvent(codec, packet)) ++counts[static_cast<size_t>(packet.stream_index)];
        },
        progress, error);
    // Counts are stored after a fault as well, and then cover the packets up to it.
    for (SubtitleTrack& track : *tracks)
        track.events = counts[static_cast<size_t>(track.streamIndex)];
    return read;
}
