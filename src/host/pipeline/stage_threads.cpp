#include "host/pipeline/stage_threads.h"

#include <pthread.h>

#include <utility>

namespace {
// Frames decoded ahead of the drawing threads: a frame whose text is drawn
// anew takes a plug-in thread several frames' time, and the decoder goes on
// meanwhile instead of waiting for it.
constexpr size_t kDecodedAhead = 4;
// Drawn frames are taken in order: room for every thread's frame and a few
// more each, so that the other threads go on past one that draws text anew.
size_t DrawnSlots(size_t drawers) { return 4 * drawers; }
}  // namespace

StageThreads::StageThreads(FrameSource& source, const std::vector<PluginChain*>& chains)
    : decoded_(kDecodedAhead), drawn_(DrawnSlots(chains.size())), drawersLeft_(chains.size()) {
    try {
        threads_.emplace_back(&StageThreads::Decode, this, std::ref(source));
        for (PluginChain* chain : chains)
            threads_.emplace_back(&StageThreads::Draw, this, std::ref(*chain));
    } catch (...) {
        Join();
        throw;
    }
}

StageThreads::~StageThreads() { Join(); }

void StageThreads::Decode(FrameSource& source) {
    pthread_setname_np(pthread_self(), "subburn-decode");
    try {
        BurnItem item;
        for (uint64_t seq = 0; source.Next(&item); ++seq)
            if (!decoded_.Push(seq, std::move(item))) return;
        decoded_.Close();
    } catch (...) {
        Fail();
    }
}

void StageThreads::Draw(PluginChain& chain) {
    pthread_setname_np(pthread_self(), "subburn-draw");
    try {
        BurnItem item;
        uint64_t seq = 0;
        while (decoded_.Pop(&item, &seq)) {
            if (item.frame) chain.Process(item.frame.get(), item.timeUs);
            if (!drawn_.Push(seq, std::move(item))) return;
        }
    } catch (...) {
        Fail();
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (--drawersLeft_ == 0) drawn_.Close();
}

void StageThreads::Fail() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!error_) error_ = std::current_exception();
    }
    decoded_.Abort();
    drawn_.Abort();
}

bool StageThreads::Next(BurnItem* item) {
    uint64_t seq = 0;
    return drawn_.Pop(item, &seq);
}

void StageThreads::Finish() {
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    if (error_) std::rethrow_exception(error_);
}

void StageThreads::Join() {
    decoded_.Abort();
    drawn_.Abort();
    for (std::thread& thread : threads_)
        if (thread.joinable()) thread.join();
    threads_.clear();
}
