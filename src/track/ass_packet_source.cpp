/*
 * Gathers a track's events and hands them on in two forms: entries with their own times, and a
 * script rebuilt as text. Init keeps the header, Decode queues one event per packet as it arrives,
 * and Finish sorts the queue and fills the document, which holds no events before that. Reset
 * drops events and document but keeps the header, so decoding can start over without another Init.
 */
#include "track/ass_packet_source.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "track/timed_text.h"

namespace {

constexpr const char* kEventsHeader =
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

// The header as the script would have it: ended by a line end, and with an
// events section, which a track's header may leave out.
std::string ScriptHeader(const AVCodecParameters& codec) {
    std::string header;
    if (codec.extradata && codec.extradata_size > 0)
        header.assign(reinterpret_cast<const char*>(codec.extradata),
                      strnlen(reinterpret_cast<const char*>(codec.extradata),
                              static_cast<size_t>(codec.extradata_size)));
    if (!header.empty() && header.back() != '\n') header += "\n";
    if (header.find("[Events]") == std::string::npos) header += kEventsHeader;
    return header;
}

}  // namespace

bool AssPacketSource::Init(const AVStream& stream, std::string*) {
    header_ = ScriptHeader(*stream.codecpar);
    return true;
}

void AssPacketSource::Decode(const TrackPacket& packet) {
    const AVPacket& data = *packet.packet;
    if (!data.data || data.size <= 0) return;
    const char* text = reinterpret_cast<const char*>(data.data);
    std::string fields(text, strnlen(text, static_cast<size_t>(data.size)));
    while (!fields.empty() && (fields.back() == '\n' || fields.back() == '\r')) fields.pop_back();
    // ReadOrder, then Layer: the event line takes the layer and the rest,
    // with the times between them.
    const size_t first = fields.find(',');
    // Without a first comma this is npos too, so the one test below drops every packet with fewer
    // than two commas.
    const size_t second = first == std::string::npos ? first : fields.find(',', first + 1);
    if (second == std::string::npos) return;
    const long long readOrder = std::strtoll(fields.c_str(), nullptr, 10);
    const int64_t endMs = packet.startMs + std::max<int64_t>(packet.durationMs, 0);
    // "3,0,Default,,0,0,0,,Hi" gives "Dialogue: 0,", the two times, then ",Default,,0,0,0,,Hi",
    // whose leading comma comes from the packet. Built before `fields` is moved away below.
    std::string line = "Dialogue: " + fields.substr(first + 1, second - first - 1) + "," +
                       AssTime(packet.startMs) + "," + AssTime(endMs) + fields.substr(second) +
                       "\n";
    events_.push_back({readOrder, {packet.startMs, endMs, std::move(fields)}, std::move(line)});
}

void AssPacketSource::Finish() {
    // Stable, so events with the same read order stay in packet order.
    std::stable_sort(events_.begin(), events_.end(),
                     [](const Event& a, const Event& b) { return a.readOrder < b.readOrder; });
    document_.syntax = SubtitleDocument::Syntax::kAss;
    document_.header = header_;
    document_.bytes = header_;
    document_.entries.reserve(events_.size());
    for (Event& event : events_) {
        document_.bytes += event.line;
        document_.entries.push_back(std::move(event.entry));
    }
    events_.clear();
}

void AssPacketSource::Reset() {
    events_.clear();
    document_ = SubtitleDocument();
}
