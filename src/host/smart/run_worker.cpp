/*
 * Hands frames from a caller to an encoder thread through a bounded queue and gathers the packets.
 * Push fills the queue, Encode empties it, and Send appends what the encoder gives back. One mutex
 * and one condition variable serve both sides. Close has to come before Wait or Take, which
 * otherwise return only if encoding fails.
 */
#include "host/smart/run_worker.h"

#include "host/run/host_error.h"

namespace {
// Frames waiting for the encoder: enough that decoding runs ahead a little.
constexpr size_t kMostQueued = 8;
}  // namespace

// The thread starts last, once the members Encode uses are constructed.
RunWorker::RunWorker(const RunEncoding& encoding, size_t frames, int cores)
    : encoder_(encoding.Open(frames, cores)), thread_([this] { Encode(); }) {}

RunWorker::~RunWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void RunWorker::Push(FramePtr frame) {
    std::unique_lock<std::mutex> lock(mutex_);
    // With eight frames queued, a ninth waits for Encode to pop one. After a failure nothing pops
    // any more, so done_ must end the wait too; the error then surfaces in Take.
    changed_.wait(lock, [this] { return frames_.size() < kMostQueued || done_; });
    frames_.push_back(std::move(frame));
    changed_.notify_all();
}

void RunWorker::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    changed_.notify_all();
}

bool RunWorker::Done() {
    std::lock_guard<std::mutex> lock(mutex_);
    return done_;
}

void RunWorker::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return done_; });
}

std::vector<PacketPtr> RunWorker::Take() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return done_; });
    if (error_) std::rethrow_exception(error_);
    return std::move(packets_);
}

void RunWorker::Send(const AVFrame* frame) {
    int rc = avcodec_send_frame(encoder_.get(), frame);
    if (rc < 0 && rc != AVERROR_EOF) throw HostError("video encoding failed: " + AvError(rc));
    // Emptying the encoder after each frame keeps the next send from being refused with EAGAIN.
    for (;;) {
        PacketPtr packet = MakePacket();
        if (!packet) throw HostError("out of memory");
        rc = avcodec_receive_packet(encoder_.get(), packet.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
        if (rc < 0) throw HostError("video encoding failed: " + AvError(rc));
        std::lock_guard<std::mutex> lock(mutex_);
        packets_.push_back(std::move(packet));
    }
}

void RunWorker::Encode() {
    try {
        for (;;) {
            FramePtr frame;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return stop_ || closed_ || !frames_.empty(); });
                if (stop_) break;
                // Closed, and every frame sent: the encoder drains.
                if (frames_.empty()) {
                    // Send locks mutex_ itself to store packets, so holding it here would
                    // deadlock.
                    lock.unlock();
                    Send(nullptr);
                    break;
                }
                frame = std::move(frames_.front());
                frames_.pop_front();
                changed_.notify_all();
            }
            Send(frame.get());
        }
    } catch (...) {
        std::lock_guard<std::mutex> lock(mutex_);
        error_ = std::current_exception();
    }
    // The encoder's frames go as soon as it is done, not when its packets
    // are written: the next run's encoder may open meanwhile.
    encoder_.reset();
    // Set last, on failure too, so whoever sees done_ finds packets_ and error_ final.
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = std::chrono::steady_clock::now();
    done_ = true;
    changed_.notify_all();
}
