/*
 * Reads a video stream's packets through a demuxer of its own and turns them into a list of
 * groups. Scan drives it all: extradata gives the framing and first parameter sets, TakePacket
 * checks and records each packet, and checks on the whole list follow before CutGroups. The
 * helpers share one ScanState, which writes straight into the index being returned. A failure is a
 * sentence in `unsuitable`, and the index may then be filled only in part, so callers must look at
 * that field first.
 */
#include "host/smart/gop_index.h"

#include <algorithm>
#include <set>

#include "host/media/ffmpeg_handles.h"
#include "host/run/cancellation.h"

namespace {
// How far back the reordering is looked for; real encoders reorder a few
// frames, 16 at the very most.
constexpr size_t kReorderWindow = 64;

// `randomAccess` and `leading` run parallel to `index.packets`: entry i of each describes packet
// i. `units` is scratch space, refilled for each packet.
struct ScanState {
    GopIndex& index;
    std::set<NalUnit> seenSets;
    std::vector<bool> randomAccess;
    std::vector<bool> leading;
    std::vector<NalUnit> units;
};

void AddParameterSet(ScanState& state, const NalUnit& unit) {
    // The set only detects repeats; the vector keeps the order in which the sets were first met.
    if (state.seenSets.insert(unit).second) state.index.parameterSets.push_back(unit);
    if (state.index.codec == AV_CODEC_ID_H264) {
        const H264Sequence sequence = ReadH264Sequence(unit);
        if (sequence.valid && !sequence.framesOnly) state.index.fieldCoded = true;
    }
}

// Takes one packet of the video stream; false (with `unsuitable` set) when
// it shows the stream cannot be spliced.
bool TakePacket(ScanState& state, const AVPacket* packet) {
    GopIndex& index = state.index;
    if (packet->flags & AV_PKT_FLAG_CORRUPT) {
        index.unsuitable = "it holds damaged video packets";
        return false;
    }
    // Matroska keeps no decoding times: the demuxer derives them once its
    // reordering is known, after the first few packets.
    const bool dtsKnown = !index.packets.empty() && index.packets.back().dts != AV_NOPTS_VALUE;
    // A missing decoding time passes only while the packet before lacks one too: none, none, 0, 40
    // is accepted, but 0, none is not.
    if (packet->pts == AV_NOPTS_VALUE || (packet->dts == AV_NOPTS_VALUE && dtsKnown)) {
        index.unsuitable = "its video packets lack times";
        return false;
    }
    if (dtsKnown && packet->dts <= index.packets.back().dts) {
        index.unsuitable = "its video decoding times do not rise";
        return false;
    }
    if (!SplitNalUnits(packet->data, static_cast<size_t>(packet->size), index.framing,
                       &state.units)) {
        index.unsuitable = "a video packet does not hold whole NAL units";
        return false;
    }
    bool randomAccess = false;
    bool leading = false;
    // A packet may carry parameter sets and several slices, so one matching unit is enough to mark
    // the whole packet.
    for (const NalUnit& unit : state.units) {
        if (IsParameterSet(index.codec, unit)) AddParameterSet(state, unit);
        randomAccess = randomAccess || IsRandomAccessPicture(index.codec, unit);
        leading = leading || IsLeadingPicture(index.codec, unit);
    }
    // Packets an edit list skips are sound: the decoder drops their frames.
    const bool hidden = (packet->flags & AV_PKT_FLAG_DISCARD) != 0;
    index.hiddenCount += hidden;
    index.packets.push_back({packet->pts, packet->dts, packet->duration,
                             (packet->flags & AV_PKT_FLAG_KEY) != 0, hidden});
    // Pushed together with the packet, after every check, so that the three lists stay the same
    // length.
    state.randomAccess.push_back(randomAccess);
    state.leading.push_back(leading);
    return true;
}

// Gives the first packets, which came without a decoding time, times a
// frame apart before the first that has one.
bool FillFirstDecodingTimes(GopIndex& index) {
    std::vector<SourcePacket>& packets = index.packets;
    size_t known = 0;
    while (known < packets.size() && packets[known].dts == AV_NOPTS_VALUE) ++known;
    if (known == packets.size()) return false;
    // At least 1, so that the filled times still rise when the packet has no duration.
    const int64_t step = std::max<int64_t>(1, packets[known].duration);
    // Walks back from the first known time: with 0 known at packet 2 and a step of 40, packet 1
    // gets -40 and packet 0 gets -80. A picture decoded after it is shown would make no sense, so
    // that ends in false.
    for (size_t i = known; i-- > 0;) {
        packets[i].dts = packets[i + 1].dts - step;
        if (packets[i].dts > packets[i].pts) return false;
    }
    return true;
}

// The leading pictures right after the random-access picture `at`: shown
// before it and after everything decoded before it.
size_t LeadingAfter(const ScanState& state, size_t at, int64_t earlierMax) {
    const std::vector<SourcePacket>& packets = state.index.packets;
    size_t count = 0;
    // Stops at the first packet that fails a test, so only an unbroken run directly after `at`
    // counts.
    for (size_t i = at + 1; i < packets.size() && state.leading[i] &&
                            packets[i].pts < packets[at].pts && packets[i].pts > earlierMax;
         ++i)
        ++count;
    return count;
}

// Cuts the packets into groups at the random-access points.
void CutGroups(ScanState& state) {
    GopIndex& index = state.index;
    const std::vector<SourcePacket>& packets = index.packets;
    const size_t n = packets.size();
    // laterMin[i] is the earliest time shown from packet i to the end. The extra last entry lets
    // the last packet be compared with nothing after it.
    std::vector<int64_t> laterMin(n + 1, INT64_MAX);
    for (size_t i = n; i-- > 0;) laterMin[i] = std::min(laterMin[i + 1], packets[i].pts);
    int64_t earlierMax = INT64_MIN;
    for (size_t i = 0; i < n; ++i) {
        // Leading pictures of the very first packet have no group before them to belong to, so
        // they are not counted.
        const size_t leading =
            state.randomAccess[i] && i > 0 ? LeadingAfter(state, i, earlierMax) : 0;
        // For times 0, 80, 40, 200, 120, 160, 240 with random access at 200, earlierMax is 80 and
        // the leading count is 2 (120 and 160). The earliest time after those is 240, so 200
        // starts a group.
        const bool clean = state.randomAccess[i] && earlierMax < packets[i].pts &&
                           packets[i].pts <= laterMin[i + 1 + leading];
        // The first packet opens a group even when it is not clean, so that back() below has
        // something to return.
        if (clean || index.gops.empty()) index.gops.push_back({i, 0, clean ? leading : 0});
        ++index.gops.back().packetCount;
        earlierMax = std::max(earlierMax, packets[i].pts);
        int depth = 0;
        // Counts the packets decoded earlier but shown later: for times 0, 160, 80, 40 the last
        // one finds two, 160 and 80.
        for (size_t j = i > kReorderWindow ? i - kReorderWindow : 0; j < i; ++j)
            depth += packets[j].pts > packets[i].pts;
        index.reorderDepth = std::max(index.reorderDepth, depth);
    }
    if (n > 0 && !state.randomAccess[0])
        index.unsuitable = "its video does not start at a clean random-access point";
    // The first group, which holds an edit list's lead-in, is always encoded
    // again from its first shown frame; frames hidden later cannot be.
    const size_t firstGroupEnd = index.gops.size() > 1 ? index.gops[1].firstPacket : n;
    for (size_t i = firstGroupEnd; i < n; ++i)
        if (packets[i].hidden) {
            index.unsuitable = "its edit list hides frames after its first group of pictures";
            return;
        }
}
}  // namespace

GopIndex GopIndex::Scan(const std::string& path, int videoIndex, const MediaOpening& opening) {
    GopIndex index;
    // Allocated by hand so that the interrupt callback is in place before opening, which may
    // itself block.
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        index.unsuitable = "out of memory";
        return index;
    }
    raw->interrupt_callback.callback = CancelInterruptCallback;
    if (OpenMediaInput(&raw, path, opening) < 0) {
        index.unsuitable = "it cannot be read a second time";
        return index;
    }
    InputFormatPtr format(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0 || videoIndex < 0 ||
        static_cast<unsigned>(videoIndex) >= raw->nb_streams) {
        index.unsuitable = "it cannot be read a second time";
        return index;
    }
    const AVStream* stream = raw->streams[videoIndex];
    index.codec = stream->codecpar->codec_id;
    index.timeBase = stream->time_base;
    ScanState state{index, {}, {}, {}, {}};
    // Must come before any packet is read: it sets `index.framing`, by which TakePacket splits the
    // packets.
    for (NalUnit& unit : ExtradataParameterSets(
             index.codec, stream->codecpar->extradata,
             static_cast<size_t>(stream->codecpar->extradata_size), &index.framing))
        AddParameterSet(state, unit);
    PacketPtr packet = MakePacket();
    if (!packet) {
        index.unsuitable = "out of memory";
        return index;
    }
    for (;;) {
        const int rc = av_read_frame(raw, packet.get());
        if (rc == AVERROR_EOF) break;
        if (rc < 0) {
            index.unsuitable = "it cannot be read to its end (" + AvError(rc) + ")";
            return index;
        }
        // Packets of other streams are passed over. The packet is released before the result is
        // looked at, so both ways out leave it empty.
        const bool fine = packet->stream_index != videoIndex || TakePacket(state, packet.get());
        av_packet_unref(packet.get());
        if (!fine) return index;
    }
    if (index.packets.empty()) {
        index.unsuitable = "it holds no video packet";
        return index;
    }
    // A count of 0 means the container does not state one, and the check is skipped.
    if (stream->nb_frames > 0 && static_cast<int64_t>(index.packets.size()) < stream->nb_frames) {
        index.unsuitable = "it ends before the frames its container announces";
        return index;
    }
    // Sorted in a copy, since `index.packets` must stay in decoding order. Distinct times also
    // leave CutGroups no ties to settle.
    std::vector<int64_t> times;
    for (const SourcePacket& p : index.packets) times.push_back(p.pts);
    std::sort(times.begin(), times.end());
    if (std::adjacent_find(times.begin(), times.end()) != times.end()) {
        index.unsuitable = "two of its video frames have the same time";
        return index;
    }
    if (!FillFirstDecodingTimes(index)) {
        index.unsuitable = "its video packets lack decoding times";
        return index;
    }
    CutGroups(state);
    return index;
}
