#pragma once
// The progress line of a pass over a media file's packets on a terminal:
// "reading subtitle packets of NAME: 42% (840 of 2000 MiB)", redrawn in
// place a few times a second.

#include <chrono>
#include <cstdio>
#include <string>

#include "track/packet_reader.h"

class TrackProgress {
  public:
    // Shows nothing unless `enabled` and the standard error is a terminal.
    TrackProgress(bool enabled, std::string name);
    ~TrackProgress();  // ends the line
    TrackProgress(const TrackProgress&) = delete;
    TrackProgress& operator=(const TrackProgress&) = delete;

    // For the packet reader; valid while this lives.
    ReadProgress Callback();
    void Finish();

  private:
    using Clock = std::chrono::steady_clock;
    void Update(int64_t done, int64_t total);

    std::string name_;
    bool enabled_;
    bool drawn_ = false;
    Clock::time_point lastDraw_;
};
