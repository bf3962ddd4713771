#include "host/subtitles/styled_events.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <memory>
#include <utility>

extern "C" {
#include <ass/ass.h>
}

namespace {

struct LibraryDeleter {
    void operator()(ASS_Library* library) const { ass_library_done(library); }
};
struct TrackDeleter {
    void operator()(ASS_Track* track) const { ass_free_track(track); }
};

// libass reads from buffers it may change, ended by a zero byte.
std::vector<char> Writable(const std::string& text) {
    std::vector<char> bytes(text.begin(), text.end());
    bytes.push_back('\0');
    return bytes;
}

int ClampedSize(size_t size) { return static_cast<int>(std::min<size_t>(size, INT_MAX)); }

void Quiet(int, const char*, va_list, void*) {}

// Whether an event's text shows anything: a character other than white
// space outside the override blocks, which in drawing mode is a drawing.
bool ShowsSomething(const char* text) {
    bool inBlock = false;
    for (const char* p = text; p && *p; ++p) {
        if (*p == '{') inBlock = true;
        if (inBlock) {
            inBlock = *p != '}';
            continue;
        }
        if (*p == '\\' && (p[1] == 'N' || p[1] == 'n' || p[1] == 'h')) {
            ++p;
            continue;
        }
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return true;
    }
    return false;
}

// Each event's span, when it shows something after time 0: libass draws
// it from its start up to, not including, its end.
std::vector<VisibleTimes::Span> ShownSpans(const ASS_Track& track) {
    std::vector<VisibleTimes::Span> spans;
    for (int i = 0; i < track.n_events; ++i) {
        const ASS_Event& event = track.events[i];
        if (event.Duration <= 0 || event.Start + event.Duration <= 0) continue;
        if (ShowsSomething(event.Text))
            spans.emplace_back(event.Start, event.Start + event.Duration - 1);
    }
    return spans;
}

std::unique_ptr<ASS_Library, LibraryDeleter> QuietLibrary() {
    std::unique_ptr<ASS_Library, LibraryDeleter> library(ass_library_init());
    if (library) ass_set_message_cb(library.get(), Quiet, nullptr);
    return library;
}

}  // namespace

StyledEvents::StyledEvents(size_t count, std::vector<VisibleTimes::Span> spans)
    : count_(count), spans_(std::move(spans)) {}

StyledEvents StyledEvents::FromScript(const std::string& bytes) {
    const auto library = QuietLibrary();
    if (!library) return {};
    // libass converts UTF-16 when told its code page (the mark left out);
    // 8-bit text of any code page keeps its ASCII times and tags.
    const bool utf16 = bytes.compare(0, 2, "\xFF\xFE") == 0;
    std::vector<char> text = Writable(utf16 ? bytes.substr(2) : bytes);
    std::unique_ptr<ASS_Track, TrackDeleter> track(
        ass_read_memory(library.get(), text.data(), text.size() - 1,
                        utf16 ? const_cast<char*>("UTF-16LE") : nullptr));
    if (!track) return {};
    return StyledEvents(static_cast<size_t>(track->n_events), ShownSpans(*track));
}

StyledEvents StyledEvents::FromTrack(const std::string& header,
                                     const std::vector<TimedEntry>& entries) {
    const auto library = QuietLibrary();
    if (!library) return {};
    std::unique_ptr<ASS_Track, TrackDeleter> track(ass_new_track(library.get()));
    if (!track) return {};
    // As the styled renderer reads a track: every event, read orders
    // repeated or not.
    ass_set_check_readorder(track.get(), 0);
    std::vector<char> text = Writable(header);
    ass_process_codec_private(track.get(), text.data(), ClampedSize(text.size() - 1));
    for (const TimedEntry& entry : entries) {
        std::vector<char> line = Writable(entry.text);
        ass_process_chunk(track.get(), line.data(), ClampedSize(line.size() - 1), entry.startMs,
                          entry.endMs - entry.startMs);
    }
    return StyledEvents(static_cast<size_t>(track->n_events), ShownSpans(*track));
}

std::vector<VisibleTimes::Span> StyledEvents::DrawnSpans(const CueTimeMapping& timing) const {
    std::vector<VisibleTimes::Span> spans;
    spans.reserve(spans_.size());
    for (const auto& [start, last] : spans_) spans.push_back(timing.MediaSpan(start, last));
    return spans;
}
