#include "host/media/span_filter.h"

#include <algorithm>

#include "host/run/host_error.h"

SpanFilter::SpanFilter(const TimeSpan& span, const AVFormatContext* input, int64_t inputStartUs,
                       int videoIndex, bool audio)
    : span_(span),
      inputStartUs_(inputStartUs),
      videoIndex_(videoIndex),
      streams_(input->nb_streams) {
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        streams_[i].timeBase = input->streams[i]->time_base;
        streams_[i].tracked =
            audio && input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
    }
    // A span from the start keeps what lies before it too (audio priming
    // packets, frames before the container's start), as a whole burn does.
    if (span.startUs == 0) {
        startKnown_ = true;
        shiftUs_ = inputStartUs;
        videoShift_ = av_rescale_q_rnd(shiftUs_, AV_TIME_BASE_Q, streams_[videoIndex].timeBase,
                                       AV_ROUND_DOWN);
    }
}

int64_t SpanFilter::TimeUs(const Stream& s, int64_t ts) const {
    return av_rescale_q(ts, s.timeBase, AV_TIME_BASE_Q) - inputStartUs_;
}

bool SpanFilter::TakeFrame(AVFrame* frame, int64_t timeUs) {
    if (timeUs >= span_.endUs()) {
        if (videoEndUs_ == INT64_MAX) videoEndUs_ = timeUs;
        return false;
    }
    if (span_.startUs > 0 && timeUs < span_.startUs) return false;
    if (!startKnown_) {
        startKnown_ = true;
        firstUs_ = timeUs;
        shiftUs_ = timeUs + inputStartUs_;
        int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp
                                                                     : frame->pts;
        videoShift_ = pts != AV_NOPTS_VALUE
                          ? pts
                          : av_rescale_q(shiftUs_, AV_TIME_BASE_Q, streams_[videoIndex_].timeBase);
    }
    if (frame->pts != AV_NOPTS_VALUE) frame->pts -= videoShift_;
    if (frame->best_effort_timestamp != AV_NOPTS_VALUE) frame->best_effort_timestamp -= videoShift_;
    if (frame->pkt_dts != AV_NOPTS_VALUE) frame->pkt_dts -= videoShift_;
    return true;
}

void SpanFilter::PassVideoPacket(const AVPacket* packet) {
    if (packet->pts == AV_NOPTS_VALUE) return;
    const int64_t timeUs = TimeUs(streams_[videoIndex_], packet->pts);
    if (timeUs >= span_.endUs()) videoEndUs_ = std::min(videoEndUs_, timeUs);
}

void SpanFilter::TakePacket(AVPacket* packet, const PacketWriter& write) {
    if (packet->stream_index < 0 || static_cast<size_t>(packet->stream_index) >= streams_.size())
        return;
    Stream& s = streams_[packet->stream_index];
    if (!s.tracked) return;
    int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    // A packet without a time follows the one before it.
    int64_t timeUs = ts != AV_NOPTS_VALUE ? TimeUs(s, ts) : s.lastTimeUs;
    s.lastTimeUs = std::max(s.lastTimeUs, timeUs);
    if (span_.startUs > 0 && timeUs < span_.startUs) return;
    Held held{MakePacket(), timeUs};
    if (!held.packet) throw HostError("out of memory");
    av_packet_move_ref(held.packet.get(), packet);
    s.held.push_back(std::move(held));
    Release(s, false, write);
}

void SpanFilter::Finish(const PacketWriter& write) {
    for (Stream& s : streams_) Release(s, true, write);
}

bool SpanFilter::Done() const {
    if (videoEndUs_ == INT64_MAX) return false;
    for (const Stream& s : streams_)
        if (s.tracked && s.lastTimeUs < videoEndUs_) return false;
    return true;
}

// Writes the held packets known to belong and drops those that do not. A
// packet waits while the next one may or may not belong, since the last
// one is cut short to end with the video.
void SpanFilter::Release(Stream& s, bool all, const PacketWriter& write) {
    if (!startKnown_ && !all) return;
    const bool endKnown = videoEndUs_ != INT64_MAX;
    while (!s.held.empty()) {
        Held& front = s.held.front();
        bool early = !startKnown_ || front.timeUs < firstUs_;
        if (early || front.timeUs >= videoEndUs_) {
            s.held.pop_front();
            continue;
        }
        if (!all) {
            if (s.held.size() < 2) return;
            int64_t next = s.held[1].timeUs;
            if (next >= span_.endUs() && !endKnown) return;
        }
        Write(s, front, write);
        s.held.pop_front();
    }
}

void SpanFilter::Write(const Stream& s, Held& held, const PacketWriter& write) {
    AVPacket* packet = held.packet.get();
    int64_t shift = av_rescale_q_rnd(shiftUs_, AV_TIME_BASE_Q, s.timeBase, AV_ROUND_DOWN);
    if (videoEndUs_ != INT64_MAX && packet->duration > 0) {
        // The audio ends where the video does, so that the next segment
        // takes over at the right time.
        int64_t room = av_rescale_q(videoEndUs_ - held.timeUs, AV_TIME_BASE_Q, s.timeBase);
        if (room > 0 && room < packet->duration) packet->duration = room;
    }
    if (packet->pts != AV_NOPTS_VALUE) packet->pts -= shift;
    if (packet->dts != AV_NOPTS_VALUE) packet->dts -= shift;
    write(packet);
}
