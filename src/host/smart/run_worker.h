#pragma once
// One run of a smart burn encoded on a thread of its own, so that several
// short runs encode side by side instead of each waiting for the encoder
// to fill and drain. The caller feeds it frames in presentation order,
// closes it, and takes its packets in decoding order once it is done.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "host/media/ffmpeg_handles.h"
#include "host/smart/run_encoder.h"

class RunWorker {
  public:
    // Opens the encoder for a run of `frames` frames on about `cores`
    // cores (SmartFallback when it does not open) and starts the thread.
    RunWorker(const RunEncoding& encoding, size_t frames, int cores);
    // Stops the thread, dropping what it has not encoded.
    ~RunWorker();
    RunWorker(const RunWorker&) = delete;
    RunWorker& operator=(const RunWorker&) = delete;

    // A frame of the run; waits while a few are queued already.
    void Push(FramePtr frame);
    // No more frames: the encoder drains once it has the rest.
    void Close();
    bool closed() const { return closed_; }
    // Whether the thread has finished, so that Take would not wait.
    bool Done();
    // Waits until it has (once closed).
    void Wait();
    // Waits for the end; the packets, or the encoder's error rethrown.
    std::vector<PacketPtr> Take();
    // From the encoder's opening to its last packet (once Take returned).
    std::chrono::steady_clock::time_point started() const { return started_; }
    std::chrono::steady_clock::time_point finished() const { return finished_; }

  private:
    void Encode();
    void Send(const AVFrame* frame);

    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point finished_;
    CodecContextPtr encoder_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<FramePtr> frames_;
    bool closed_ = false;
    bool stop_ = false;
    bool done_ = false;
    std::vector<PacketPtr> packets_;
    std::exception_ptr error_;
    std::thread thread_;
};
