/*
 * Update draws over one terminal line as the packet reader reports progress, and Finish erases it.
 * The flag drawn_ links them: it is set by a draw and cleared by Finish.
 */
#include "host/subtitles/track_progress.h"

#include <unistd.h>

namespace {
constexpr auto kRedrawInterval = std::chrono::milliseconds(250);
constexpr int64_t kMiB = 1 << 20;
}  // namespace

TrackProgress::TrackProgress(bool enabled, std::string name)
    : name_(std::move(name)), enabled_(enabled && isatty(fileno(stderr))) {}

TrackProgress::~TrackProgress() { Finish(); }

ReadProgress TrackProgress::Callback() {
    // The callback holds a bare pointer to this object, hence the deleted copies.
    return [this](int64_t done, int64_t total) { Update(done, total); };
}

void TrackProgress::Update(int64_t done, int64_t total) {
    if (!enabled_) return;
    const Clock::time_point now = Clock::now();
    // The first draw does not wait, since lastDraw_ means nothing until drawn_ is set.
    if (drawn_ && now - lastDraw_ < kRedrawInterval) return;
    lastDraw_ = now;
    // Without a positive total there is no percentage, which also avoids dividing by zero.
    if (total > 0)
        std::fprintf(stderr, "\rreading subtitle packets of %s: %3lld%% (%lld of %lld MiB)\033[K",
                     name_.c_str(), static_cast<long long>(done * 100 / total),
                     static_cast<long long>(done / kMiB), static_cast<long long>(total / kMiB));
    else
        std::fprintf(stderr, "\rreading subtitle packets of %s: %lld MiB\033[K", name_.c_str(),
                     static_cast<long long>(done / kMiB));
    std::fflush(stderr);
    drawn_ = true;
}

void TrackProgress::Finish() {
    if (!drawn_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    drawn_ = false;
}
