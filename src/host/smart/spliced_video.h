#pragma once
// The video stream of a smart burn: packets of copied groups of pictures as
// the source has them, and between them runs encoded afresh from burnt
// frames, one new encoder per run; a few runs encode side by side, and
// what follows a run waits for it. The pieces share one stream:
// - the source's parameter sets stay as they are; H.264 runs bring their
//   own under ids the source does not use, which MP4 and Matroska keep
//   together with the source's in the stream's one avcC record, MPEG-TS in
//   every keyframe; HEVC runs carry theirs (the same ids as the
//   source's) in every keyframe, and the first copied keyframe after a run
//   gets the source's back in front of it;
// - every packet keeps the source frame's presentation time, and a run's
//   packets take the decoding times of the packets they replace, so that
//   times rise across every joint; a run that takes in the HEVC leading
//   pictures of the copied keyframe after it fits their decoding times in
//   before that keyframe's, and a CRA keyframe after a run becomes a BLA;
// - a run has a keyframe wherever the source had one, so that seeking
//   finds the same points in the output.

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/media/ffmpeg_handles.h"
#include "host/media/output_video.h"
#include "host/media/span_filter.h"
#include "host/smart/gop_index.h"
#include "host/smart/run_encoder.h"
#include "host/smart/run_worker.h"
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
    // Ends the last run and writes what waits for the runs.
    void Finish();
    // A segment burn: the frames come shifted by `span`, and the copies
    // are shifted alike.
    void FollowSpan(const SpanFilter* span) { span_ = span; }
    // Time of a copied packet from the start of the input.
    int64_t TimeUs(const AVPacket* packet) const;
    // Seconds during which at least one run was encoding (after Finish).
    double EncodeSeconds() const;

  private:
    // What a run's packets take from the packets they replace.
    struct RunTimes {
        std::vector<int64_t> dts;              // decoding times, in order
        std::map<int64_t, int64_t> durations;  // of the frames, by time
        std::set<int64_t> keyframes;           // times of the source's keyframes
        size_t pushed = 0;                     // frames given to the encoder
        size_t written = 0;
    };
    // A piece of the stream waiting for the runs before it: a run being
    // encoded, or a copied packet made ready.
    struct Pending {
        std::unique_ptr<RunWorker> run;
        RunTimes times;
        PacketPtr copy;
    };

    void StartRun();
    void CloseRun();
    // Writes what is ready from the front; with `all`, waits for every run.
    void Flush(bool all);
    bool MustWait() const;
    size_t RunsEncoding();
    size_t MostRunsAtOnce() const;
    void WriteEncoded(AVPacket* packet, RunTimes& times);
    PacketPtr Prepare(const std::vector<NalUnit>& units, const AVPacket* packet) const;
    void WriteOut(AVPacket* packet);
    int64_t Shift() const { return span_ ? span_->videoShift() : 0; }

    OutputVideo& output_;
    const GopIndex& index_;
    const SmartPlan& plan_;
    const RunEncoding& encoding_;
    int videoIndex_;
    int64_t inputStartUs_;
    NalFraming outputFraming_;
    std::vector<NalUnit> sourceSets_;               // put back in front of a copy where needed
    std::vector<NalUnit> runSets_;                  // H.264 runs' in MPEG-TS, in every keyframe
    std::unordered_map<int64_t, size_t> packetAt_;  // index of the source packet at a time
    const SpanFilter* span_ = nullptr;
    std::deque<Pending> pending_;
    size_t pendingBytes_ = 0;  // of the copies in it
    Pending* open_ = nullptr;  // the pending run that still takes frames
    size_t nextRun_ = 0;
    bool afterRun_ = false;  // the next copy follows a run
    int64_t lastDts_ = INT64_MIN;
    std::vector<NalUnit> units_;
    // When each run encoded, from its encoder's opening to its end.
    std::vector<
        std::pair<std::chrono::steady_clock::time_point, std::chrono::steady_clock::time_point>>
        encodingSpans_;
};
