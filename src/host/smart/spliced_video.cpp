#include "host/smart/spliced_video.h"

#include <malloc.h>

#include <algorithm>
#include <cstring>

#include "host/smart/smart_fallback.h"

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
}

namespace {
bool IsMp4Family(const char* container) {
    return !std::strncmp(container, "mov", 3) || std::strstr(container, "mp4") != nullptr;
}

// The run's packets come before the copied keyframe after it, also those
// of the leading pictures that follow that keyframe in the source: their
// decoding times are spread evenly from the run's first up to the
// keyframe's.
void FitBefore(int64_t keyframeDts, std::vector<int64_t>* times) {
    std::vector<int64_t>& dts = *times;
    const int64_t first = dts.front();
    const auto count = static_cast<int64_t>(dts.size());
    if (keyframeDts - first < count)
        throw SmartFallback("its time base is too coarse for a run's decoding times");
    for (int64_t j = 0; j < count; ++j)
        dts[static_cast<size_t>(j)] = first + av_rescale(keyframeDts - first, j, count);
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

// Each run opens and closes an encoder of its own, whose threads are new
// each time. Freed frame buffers would stay in those threads' malloc
// arenas once glibc, after the first such free, stops giving buffers that
// large their own mappings (7.8 GB against 4.1 GB after two minutes of a
// 4K film): a fixed threshold keeps them mapped, and returned when freed.
void ReturnLargeBuffersWhenFreed() {
    constexpr int kMappedFrom = 1 << 20;
    mallopt(M_MMAP_THRESHOLD, kMappedFrom);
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
    ReturnLargeBuffersWhenFreed();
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

// Works on the time as the demuxer gave it, so it has to be asked before WriteCopy shifts the
// packet.
int64_t SplicedVideo::TimeUs(const AVPacket* packet) const {
    return av_rescale_q(packet->pts, index_.timeBase, AV_TIME_BASE_Q) - inputStartUs_;
}

double SplicedVideo::EncodeSeconds() const {
    auto times = encodingSpans_;
    std::sort(times.begin(), times.end());
    std::chrono::duration<double> total{0};
    std::chrono::steady_clock::time_point reached{};
    for (const auto& [start, end] : times) {
        const auto from = std::max(start, reached);
        if (end > from) total += end - from;
        reached = std::max(reached, end);
    }
    return total.count();
}

void SplicedVideo::WriteCopy(AVPacket* packet) {
    // The index has the decoding times the demuxer could not give.
    const auto at = packetAt_.find(packet->pts);
    if (at == packetAt_.end()) throw SmartFallback("the input read differently the second time");
    // A copy that burnt pictures refer to comes while they are still in
    // the decoder, before the rest of the run's frames.
    if (open_ && plan_.uses[at->second] != PacketUse::kRefer) CloseRun();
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
    const bool afterRun = afterRun_ || open_;
    const bool putBack = outputFraming_.annexB || (afterRun && index_.codec == AV_CODEC_ID_HEVC);
    if (randomAccess && putBack) {
        std::vector<NalUnit> sets;
        if (!hasSets) sets = sourceSets_;
        for (const NalUnit& set : runSets_)
            if (std::find(units_.begin(), units_.end(), set) == units_.end()) sets.push_back(set);
        units_.insert(units_.begin(), sets.begin(), sets.end());
    }
    // An HEVC CRA after a run is a splice point: as a BLA picture it needs
    // nothing before it, and its leading pictures are in the run.
    if (afterRun)
        for (NalUnit& unit : units_) MarkBrokenLink(index_.codec, &unit);
    afterRun_ = false;
    Pending copy;
    copy.copy = Prepare(units_, packet);
    pendingBytes_ += static_cast<size_t>(copy.copy->size);
    pending_.push_back(std::move(copy));
    Flush(false);
}

void SplicedVideo::WriteFrame(AVFrame* frame) {
    const VideoFormat& format = encoding_.format;
    if (frame->width != format.width || frame->height != format.height ||
        frame->format != format.pixelFormat)
        throw SmartFallback("a frame differs in size or format from the stream's first");
    FramePtr queued(av_frame_clone(frame));
    if (!queued) throw HostError("out of memory");
    if (queued->best_effort_timestamp != AV_NOPTS_VALUE)
        queued->pts = queued->best_effort_timestamp;
    // A frame the open run does not hold starts the next one.
    if (open_ && !open_->times.durations.count(queued->pts)) CloseRun();
    if (!open_) StartRun();
    RunTimes& times = open_->times;
    queued->pict_type =
        times.keyframes.count(queued->pts) ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    open_->run->Push(std::move(queued));
    if (++times.pushed == times.dts.size()) CloseRun();
}

void SplicedVideo::Finish() {
    if (open_) CloseRun();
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
    RunTimes& times = pending.times;
    const auto take = [&](size_t i) {
        const SourcePacket& replaced = index_.packets[i];
        times.durations[replaced.pts - Shift()] = replaced.duration;
        if (replaced.keyframe) times.keyframes.insert(replaced.pts - Shift());
    };
    // Frames an edit list hides never reach the encoder: the run holds the
    // shown ones and takes their decoding times.
    size_t shown = 0;
    for (size_t i = run.firstPacket; i < run.firstPacket + run.packetCount; ++i) {
        if (index_.packets[i].hidden) continue;
        take(i);
        if (shown++ >= run.framesBeforeSpan) times.dts.push_back(index_.packets[i].dts - Shift());
    }
    for (size_t i = run.copiedKeyframe + 1; i <= run.copiedKeyframe + run.leadingAfter; ++i) {
        take(i);
        times.dts.push_back(index_.packets[i].dts - Shift());
    }
    if (run.leadingAfter > 0)
        FitBefore(index_.packets[run.copiedKeyframe].dts - Shift(), &times.dts);
    const size_t end = run.firstPacket + run.packetCount;
    auto gop =
        std::lower_bound(index_.gops.begin(), index_.gops.end(), run.firstPacket,
                         [](const SourceGop& g, size_t packet) { return g.firstPacket < packet; });
    for (; gop != index_.gops.end() && gop->firstPacket < end; ++gop)
        times.keyframes.insert(index_.packets[gop->firstPacket].pts - Shift());
    // The cores go to the runs still encoding and this one alike; a run
    // waits for a place while the most are.
    size_t encoding = RunsEncoding();
    for (auto waiting = pending_.begin(); encoding >= MostRunsAtOnce(); --encoding) {
        while (waiting != pending_.end() && (!waiting->run || waiting->run->Done())) ++waiting;
        if (waiting == pending_.end()) break;
        waiting->run->Wait();
    }
    const int cores = std::max(1, av_cpu_count() / static_cast<int>(encoding + 1));
    pending.run = std::make_unique<RunWorker>(encoding_, times.dts.size(), cores);
    pending_.push_back(std::move(pending));
    open_ = &pending_.back();
}

void SplicedVideo::CloseRun() {
    open_->run->Close();
    open_ = nullptr;
    afterRun_ = true;
}

// Too many copies wait behind the first run, in memory.
bool SplicedVideo::MustWait() const {
    constexpr size_t kMostPending = 2000;
    constexpr size_t kMostPendingBytes = size_t{64} << 20;
    return pending_.size() > kMostPending || pendingBytes_ > kMostPendingBytes;
}

size_t SplicedVideo::RunsEncoding() {
    size_t runs = 0;
    for (Pending& pending : pending_) runs += pending.run && !pending.run->Done();
    return runs;
}

// Each run's encoder holds a few dozen frames (its frame threads, its
// look-ahead, its references, the queue before it): as many runs encode
// side by side as keep that within a smart burn's budget, which lies below
// what a full burn's encoder holds at the same size.
size_t SplicedVideo::MostRunsAtOnce() const {
    constexpr size_t kFramesPerEncoder = 32;
    constexpr size_t kRunsBudget = size_t{1} << 30;
    constexpr size_t kMostRuns = 4;
    const VideoFormat& f = encoding_.format;
    const int frameBytes = av_image_get_buffer_size(f.pixelFormat, f.width, f.height, 1);
    if (frameBytes <= 0) return 1;
    return std::clamp<size_t>(kRunsBudget / (static_cast<size_t>(frameBytes) * kFramesPerEncoder),
                              1, kMostRuns);
}

void SplicedVideo::Flush(bool all) {
    while (!pending_.empty()) {
        Pending& front = pending_.front();
        if (front.copy) {
            pendingBytes_ -= static_cast<size_t>(front.copy->size);
            WriteOut(front.copy.get());
        } else {
            if (!front.run->closed()) return;
            if (!all && !front.run->Done() && !MustWait()) return;
            for (PacketPtr& packet : front.run->Take()) WriteEncoded(packet.get(), front.times);
            encodingSpans_.emplace_back(front.run->started(), front.run->finished());
        }
        pending_.pop_front();
    }
}

void SplicedVideo::WriteEncoded(AVPacket* packet, RunTimes& times) {
    if (times.written >= times.dts.size())
        throw SmartFallback("a run came out longer than the frames it replaces");
    const int64_t dts = times.dts[times.written++];
    // A packet shown at 20 cannot be decoded at 30; equal times are allowed.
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
    // A change of framing can change the packet's length, so the bytes go into a new buffer
    // instead of being edited in place.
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
    // Equal times are refused too. The starting value INT64_MIN is also FFmpeg's mark for no time,
    // so a packet without a decoding time is refused even as the first.
    if (packet->dts <= lastDts_)
        throw SmartFallback("the video's decoding times would not rise across a joint");
    lastDts_ = packet->dts;
    output_.WriteReadyVideo(packet);
}
