/*
 * Collects each packet's text and times, and makes the SRT entries and file only in Finish,
 * because a cue without an end needs the next one's start. GetText gives an empty document until
 * then.
 */
#include "track/srt_packet_source.h"

#include <cstring>
#include <utility>

bool SrtPacketSource::Init(const AVStream&, std::string*) { return true; }

void SrtPacketSource::Decode(const TrackPacket& packet) {
    const AVPacket& data = *packet.packet;
    if (!data.data || data.size <= 0) return;
    // Some muxers end the text with a NUL; it is no part of the cue.
    const char* text = reinterpret_cast<const char*>(data.data);
    const size_t size = strnlen(text, static_cast<size_t>(data.size));
    // Start 1000 with duration 500 ends at 1500; without a duration the end is -1, which SrtCues
    // fills in.
    cues_.push_back({packet.startMs,
                     packet.durationMs > 0 ? packet.startMs + packet.durationMs : -1,
                     std::string(text, size)});
}

void SrtPacketSource::Finish() {
    document_.syntax = SubtitleDocument::Syntax::kSrt;
    document_.entries = SrtCues(std::move(cues_));
    document_.bytes = SrtDocument(document_.entries);
    cues_.clear();
}

void SrtPacketSource::Reset() {
    cues_.clear();
    document_ = SubtitleDocument();
}
