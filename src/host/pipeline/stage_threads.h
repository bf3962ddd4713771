#pragma once
// The decoding and plug-in stages of a burn on threads of their own, so that
// they overlap with the encoding the caller does: one thread decodes, one
// thread per plug-in chain draws into the frames (several chains take turns
// on interleaved frames), and the caller takes the items back in the
// input's order. Small bounded queues between the stages keep only a few
// frames in flight.

#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "host/media/burn_item.h"
#include "host/media/frame_source.h"
#include "host/pipeline/ordered_queue.h"
#include "host/pipeline/plugin_chain.h"

class StageThreads {
  public:
    // Starts the threads; `chains` holds at least one, each used by its own
    // thread only.
    StageThreads(FrameSource& source, const std::vector<PluginChain*>& chains);
    // Stops and joins the threads if Finish was not reached (an error while
    // encoding).
    ~StageThreads();
    StageThreads(const StageThreads&) = delete;
    StageThreads& operator=(const StageThreads&) = delete;

    // The next processed item in input order; false at the end of the input
    // or when a stage failed.
    bool Next(BurnItem* item);
    // Joins the threads; rethrows the first error of a stage.
    void Finish();

  private:
    void Decode(FrameSource& source);
    void Draw(PluginChain& chain);
    void Fail();
    void Join();

    OrderedQueue<BurnItem> decoded_;
    OrderedQueue<BurnItem> drawn_;
    std::mutex mutex_;
    std::exception_ptr error_;
    size_t drawersLeft_;
    std::vector<std::thread> threads_;
};
