/*
 * Keeps one status line up to date on a terminal: Update drops calls that come too soon after the
 * last drawing, Draw formats and writes the text, and Finish erases it. They share drawn_, which
 * lets the first update through at once and makes Finish do nothing when no line is on screen, so
 * the destructor can call it again.
 */
#include "host/run/progress_line.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace {
constexpr auto kRedrawInterval = std::chrono::milliseconds(250);

void FormatDuration(char* text, size_t size, double seconds) {
    const long s = std::lround(seconds);
    if (s >= 3600)
        std::snprintf(text, size, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, size, "%ld:%02ld", s / 60, s % 60);
}
}  // namespace

ProgressLine::ProgressLine(bool enabled, FILE* out)
    : out_(out), enabled_(enabled && isatty(fileno(out))), start_(Clock::now()) {}

ProgressLine::~ProgressLine() { Finish(); }

void ProgressLine::Update(int64_t frames, int64_t positionUs, int64_t durationUs) {
    if (!enabled_) return;
    Clock::time_point now = Clock::now();
    if (drawn_ && now - lastDraw_ < kRedrawInterval) return;
    lastDraw_ = now;
    Draw(frames, positionUs, durationUs);
}

void ProgressLine::Draw(int64_t frames, int64_t positionUs, int64_t durationUs) {
    double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
    double fps = elapsed > 0 ? static_cast<double>(frames) / elapsed : 0.0;
    char line[160];
    int n = std::snprintf(line, sizeof(line), "frame %lld  %.1f fps",
                          static_cast<long long>(frames), fps);
    if (durationUs > 0 && n > 0 && static_cast<size_t>(n) < sizeof(line)) {
        double done = std::clamp(static_cast<double>(positionUs) / durationUs, 0.0, 1.0);
        char left[32] = "?";
        // The time left scales the elapsed time by what remains: 30 s at done = 0.25 gives 30 *
        // 0.75 / 0.25 = 90 s, shown as 1:30. Up to a tenth of a percent the "?" stays, as the
        // division would blow up.
        if (done > 0.001) FormatDuration(left, sizeof(left), elapsed * (1.0 - done) / done);
        std::snprintf(line + n, sizeof(line) - n, "  %3.0f%%  %s left", done * 100.0, left);
    }
    std::fprintf(out_, "\r%s\033[K", line);
    std::fflush(out_);
    drawn_ = true;
}

void ProgressLine::Finish() {
    if (!drawn_) return;
    std::fputs("\r\033[K", out_);
    std::fflush(out_);
    drawn_ = false;
}
