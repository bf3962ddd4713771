#include "host/smart/spliced_video.h"

#include <algorithm>
#include <cstring>

#include "host/smart/smart_fallback.h"

namespace {
bool IsMp4Family(const char* container) {
    return !std::strncmp(container, "mov", 3) || std::strstr(container, "mp4") != nullptr;
}

std::vector<NalUnit> SetsOfType(AVCodecID codec, const std::vector<NalUnit>& units, int type) {
    std::vector<NalUnit> sets;
    for (const NalUnit& unit : units)
        if (NalType(codec, unit) == type) sets.push_back(unit);
    return sets;
}

// The stream's extradata: the source's parameter sets, and for H.264 in a
// container that keeps them out of the packets the runs' sets beside them.
std::vector<uint8_t> StreamExtradata(const GopIndex& index, const AVCodecParameters* source,
                                     const RunEncoding& encoding, const NalFraming& framing) {
    if (framing.annexB) return JoinNalUnits(index.parameterSets, framing);
    if (index.codec == AV_CODEC_ID_HEVC)
        return std::vector<uint8_t>(source->extradata, source->extradata + source->extradata_size);
    NalFraming runFraming;
    const std::vector<NalUnit> runSets = ExtradataParameterSets(
        AV_CODEC_ID_H264, encoding.headers.data(), encoding.headers.size(), &runFraming);
    constexpr int kSps = 7, kPps = 8;
    std::vector<NalUnit> sps = SetsOfType(AV_CODEC_ID_H264, index.parameterSets, kSps);
    std::vector<NalUnit> pps = SetsOfType(AV_CODEC_ID_H264, index.parameterSets, kPps);
    for (const NalUnit& unit : SetsOfType(AV_CODEC_ID_H264, runSets, kSps)) sps.push_back(unit);
    for (const NalUnit& unit : SetsOfType(AV_CODEC_ID_H264, runSets, kPps)) pps.push_back(unit);
    std::vector<uint8_t> record = MakeAvcRecord(sps, pps);
    if (record.empty()) throw SmartFallback("its parameter sets do not fit one avcC record");
    return record;
}
}  // namespace

SplicedVideo::SplicedVideo(OutputVideo& output, const GopIndex& index, const SmartPlan& plan,
                           const RunEncoding& encoding, const AVCodecParameters* source,
                           int videoIndex, int64_t inputStartUs)
    : output_(output),
      index_(index),
      plan_(plan),
      encoding_(encoding),
      videoIndex_(videoIndex),
      inputStartUs_(inputStartUs),
      outputFraming_{!output.globalHeader(), 4},
      sourceSets_(index.parameterSets) {
    if (outputFraming_.annexB && index.codec == AV_CODEC_ID_H264) {
        NalFraming runFraming;
        for (NalUnit& set : ExtradataParameterSets(AV_CODEC_ID_H264, encoding.headers.data(),
                                                   encoding.headers.size(), &runFraming))
            if (IsParameterSet(AV_CODEC_ID_H264, set)) runSets_.push_back(std::move(set));
    }
    for (size_t i = 0; i < index.packets.size(); ++i) packetAt_[index.packets[i].pts] = i;
    AVCodecParameters* par = avcodec_parameters_alloc();
    if (!par || avcodec_parameters_copy(par, source) < 0) {
        avcodec_parameters_free(&par);
        throw HostError("out of memory");
    }
    std::unique_ptr<AVCodecParameters, void (*)(AVCodecParameters*)> owned(
        par, [](AVCodecParameters* p) { avcodec_parameters_free(&p); });
    const std::vector<uint8_t> extradata = StreamExtradata(index, source, encoding, outputFraming_);
    av_freep(&par->extradata);
    par->extradata_size = 0;
    par->extradata =
        static_cast<uint8_t*>(av_mallocz(extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!par->extradata) throw HostError("out of memory");
    std::memcpy(par->extradata, extradata.data(), extradata.size());
    par->extradata_size = static_cast<int>(extradata.size());
    // HEVC with sets in its packets is hev1 in MP4; the container names
    // every other stream itself.
    const bool inBandHevc = index.codec == AV_CODEC_ID_HEVC && IsMp4Family(output.containerName());
    par->codec_tag = inBandHevc ? MKTAG('h', 'e', 'v', '1') : 0;
    par->sample_aspect_ratio = encoding.format.sampleAspectRatio;
    output.AddReadyVideo(par, index.timeBase);
}

int64_t SplicedVideo::TimeUs(const AVPacket* packet) const {
    return av_rescale_q(packet->pts, index_.timeBase, AV_TIME_BASE_Q) - inputStartUs_;
}

void SplicedVideo::WriteCopy(AVPacket* packet) {
    if (runOpen_) CloseRun();
    // The index has the decoding times the demuxer could not give.
    const auto at = packetAt_.find(packet->pts);
    if (at == packetAt_.end()) throw SmartFallback("the input read differently the second time");
    packet->pts -= Shift();
    packet->dts = index_.packets[at->second].dts - Shift();
    if (!SplitNalUnits(packet->data, static_cast<size_t>(packet->size), index_.framing, &units_))
        throw SmartFallback("a video packet read differently the second time");
    const bool randomAccess = std::any_of(units_.begin(), units_.end(), [&](const NalUnit& u) {
        return IsRandomAccessPicture(index_.codec, u);
    });
    const bool hasSets = std::any_of(units_.begin(), units_.end(), [&](const NalUnit& u) {
        return IsParameterSet(index_.codec, u);
    });
    // Start codes carry no extradata along: each keyframe brings its sets,
    // as a remux to MPEG-TS does, and the runs' H.264 sets beside them, so
    // that a decoder that starts anywhere knows the sets of every picture.
    // HEVC sets share their ids with the runs'.
    const bool putBack = outputFraming_.annexB || (afterRun_ && index_.codec == AV_CODEC_ID_HEVC);
    if (randomAccess && putBack) {
        std::vector<NalUnit> sets;
        if (!hasSets) sets = sourceSets_;
        for (const NalUnit& set : runSets_)
            if (std::find(units_.begin(), units_.end(), set) == units_.end()) sets.push_back(set);
        units_.insert(units_.begin(), sets.begin(), sets.end());
    }
    afterRun_ = false;
    Pending copy;
    copy.copy = Prepare(units_, packet);
    pending_.push_back(std::move(copy));
    Flush(false);
}

void SplicedVideo::WriteFrame(AVFrame* frame) {
    if (!runOpen_) StartRun();
    const VideoFormat& format = encoding_.format;
    if (frame->width != format.width || frame->height != format.height ||
        frame->format != format.pixelFormat)
        throw SmartFallback("a frame differs in size or format from the stream's first");
    FramePtr queued(av_frame_clone(frame));
    if (!queued) throw HostError("out of memory");
    if (queued->best_effort_timestamp != AV_NOPTS_VALUE)
        queued->pts = queued->best_effort_timestamp;
    const RunTimes& times = pending_.back().times;
    queued->pict_type =
        times.keyframes.count(queued->pts) ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    pending_.back().run->Push(std::move(queued));
}

void SplicedVideo::Finish() {
    if (runOpen_) CloseRun();
    Flush(true);
}

void SplicedVideo::StartRun() {
    if (nextRun_ >= plan_.runs.size())
        throw SmartFallback("the input decoded more runs than it was read to have");
    const SmartRun& run = plan_.runs[nextRun_++];
    // A run cut by a segment's start has frames from the latest on: they
    // take the latest decoding times, which lie before them as the
    // earliest do before the whole run's.
    Pending pending;
    for (size_t i = 0; i < run.packetCount; ++i) {
        const SourcePacket& replaced = index_.packets[run.firstPacket + i];
        if (i >= run.framesBeforeSpan) pending.times.dts.push_back(replaced.dts - Shift());
        pending.times.durations[replaced.pts - Shift()] = replaced.duration;
    }
    const size_t end = run.firstPacket + run.packetCount;
    auto gop =
        std::lower_bound(index_.gops.begin(), index_.gops.end(), run.firstPacket,
                         [](const SourceGop& g, size_t packet) { return g.firstPacket < packet; });
    for (; gop != index_.gops.end() && gop->firstPacket < end; ++gop)
        pending.times.keyframes.insert(index_.packets[gop->firstPacket].pts - Shift());
    pending.run = std::make_unique<RunWorker>(encoding_, pending.times.dts.size());
    pending_.push_back(std::move(pending));
    runOpen_ = true;
}

void SplicedVideo::CloseRun() {
    pending_.back().run->Close();
    runOpen_ = false;
    afterRun_ = true;
}

// Too much waits behind the first run: so many runs that they would share
// the cores thinly, or so many copies held in memory.
bool SplicedVideo::MustWait() const {
    constexpr size_t kMostRuns = 4;
    constexpr size_t kMostPending = 2000;
    size_t runs = 0;
    for (const Pending& pending : pending_) runs += pending.run != nullptr;
    return runs > kMostRuns || pending_.size() > kMostPending;
}

void SplicedVideo::Flush(bool all) {
    while (!pending_.empty()) {
        Pending& front = pending_.front();
        if (front.copy) {
            WriteOut(front.copy.get());
        } else {
            if (!front.run->closed()) return;
            if (!all && !front.run->Done() && !MustWait()) return;
            for (PacketPtr& packet : front.run->Take()) WriteEncoded(packet.get(), front.times);
        }
        pending_.pop_front();
    }
}

void SplicedVideo::WriteEncoded(AVPacket* packet, RunTimes& times) {
    if (times.written >= times.dts.size())
        throw SmartFallback("a run came out longer than the frames it replaces");
    const int64_t dts = times.dts[times.written++];
    if (dts > packet->pts)
        throw SmartFallback("the encoder reorders frames more deeply than the source");
    packet->dts = dts;
    // A frame lasts as long as in the source, also the last one (MP4 ends
    // the stream with the last frame's duration).
    if (auto source = times.durations.find(packet->pts); source != times.durations.end())
        packet->duration = source->second;
    if (!SplitNalUnits(packet->data, static_cast<size_t>(packet->size), NalFraming{}, &units_))
        throw HostError("internal: the encoder wrote a packet of no NAL units");
    // The runs' H.264 sets live in the avcC record beside the source's.
    if (!outputFraming_.annexB && index_.codec == AV_CODEC_ID_H264)
        units_.erase(
            std::remove_if(units_.begin(), units_.end(),
                           [](const NalUnit& u) { return IsParameterSet(AV_CODEC_ID_H264, u); }),
            units_.end());
    WriteOut(Prepare(units_, packet).get());
}

PacketPtr SplicedVideo::Prepare(const std::vector<NalUnit>& units, const AVPacket* packet) const {
    const std::vector<uint8_t> bytes = JoinNalUnits(units, outputFraming_);
    PacketPtr out = MakePacket();
    if (!out || av_new_packet(out.get(), static_cast<int>(bytes.size())) < 0 ||
        av_packet_copy_props(out.get(), packet) < 0)
        throw HostError("out of memory");
    std::memcpy(out->data, bytes.data(), bytes.size());
    out->pts = packet->pts;
    out->dts = packet->dts;
    out->duration = packet->duration;
    return out;
}

void SplicedVideo::WriteOut(AVPacket* packet) {
    if (packet->dts <= lastDts_)
        throw SmartFallback("the video's decoding times would not rise across a joint");
    lastDts_ = packet->dts;
    output_.WriteReadyVideo(packet);
}
