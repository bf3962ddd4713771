#pragma once
// The video stream of a smart burn: packets of copied groups of pictures as
// the source has them, and between them runs encoded afresh from burnt
// frames, one new encoder per run. The pieces share one stream:
// - the source's parameter sets stay as they are; H.264 runs bring their
//   own under ids the source does not use, which MP4 and Matroska keep
//   together with the source's in the stream's one avcC record, MPEG-TS in
//   each run's keyframes; HEVC runs carry theirs (the same ids as the
//   source's) in every keyframe, and the first copied keyframe after a run
//   gets the source's back in front of it;
// - every packet keeps the source frame's presentation time, and a run's
//   packets take the decoding times of the packets they replace, so that
//   times rise across every joint.

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "host/media/ffmpeg_handles.h"
#include "host/media/output_video.h"
#include "host/pipeline/span_filter.h"
#include "host/smart/gop_index.h"
#include "host/smart/run_encoder.h"
#include "host/smart/smart_plan.h"

class SplicedVideo {
  public:
    // Adds the stream to `output` (before it starts).
    SplicedVideo(OutputVideo& output, const GopIndex& index, const SmartPlan& plan,
                 const RunEncoding& encoding, const AVCodecParameters* source, int videoIndex,
                 int64_t inputStartUs);

    // Whether `packet` is one of the input's video packets, which the burn
    // copies.
    bool TakesCopy(const AVPacket* packet) const { return packet->stream_index == videoIndex_; }
    // A packet of a copied group, in reading order; ends the run before it.
    void WriteCopy(AVPacket* packet);
    // A burnt frame of a run, in presentation order; starts a run when none
    // is open. SmartFallback when the frame does not fit the run's encoder.
    void WriteFrame(AVFrame* frame);
    // Ends the last run.
    void Finish();
    // A segment burn: the frames come shifted by `span`, and the copies
    // are shifted alike.
    void FollowSpan(const SpanFilter* span) { span_ = span; }
    // Time of a copied packet from the start of the input.
    int64_t TimeUs(const AVPacket* packet) const;

  private:
    void StartRun();
    void EndRun();
    void Drain(const AVFrame* frame);
    void WriteEncoded(AVPacket* packet);
    void Write(std::vector<NalUnit>& units, AVPacket* packet);
    int64_t Shift() const { return span_ ? span_->videoShift() : 0; }

    OutputVideo& output_;
    const GopIndex& index_;
    const SmartPlan& plan_;
    const RunEncoding& encoding_;
    int videoIndex_;
    int64_t inputStartUs_;
    NalFraming outputFraming_;
    std::vector<NalUnit> sourceSets_;  // put back in front of a copy where needed
    CodecContextPtr encoder_;          // of the open run, null between runs
    size_t nextRun_ = 0;
    std::unordered_map<int64_t, size_t> packetAt_;  // index of the source packet at a time
    const SpanFilter* span_ = nullptr;
    std::vector<int64_t> runDts_;  // decoding times of the packets the open run replaces
    std::map<int64_t, int64_t> runDurations_;  // of the replaced frames, by time
    size_t runPackets_ = 0;                    // the open run's packets written so far
    bool afterRun_ = false;                    // the next copy follows a run
    int64_t lastDts_ = INT64_MIN;
    PacketPtr packet_;
    std::vector<NalUnit> units_;
};
