#pragma once
// The one-line progress report on a terminal: frames, speed, percent done
// and time left, redrawn in place a few times a second.

#include <chrono>
#include <cstdint>
#include <cstdio>

class ProgressLine {
  public:
    // Shows nothing unless `enabled` and `out` is a terminal.
    ProgressLine(bool enabled, FILE* out = stderr);
    ~ProgressLine();  // ends the line
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // `positionUs` and `durationUs` (0: unknown) give the percentage.
    void Update(int64_t frames, int64_t positionUs, int64_t durationUs);
    void Finish();

  private:
    using Clock = std::chrono::steady_clock;
    void Draw(int64_t frames, int64_t positionUs, int64_t durationUs);

    FILE* out_;
    bool enabled_;
    bool drawn_ = false;
    Clock::time_point start_;
    Clock::time_point lastDraw_;
};
