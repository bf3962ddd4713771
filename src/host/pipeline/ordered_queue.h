#pragma once
// A small bounded hand-over between threads that gives items out in the
// order of their sequence numbers, whatever order they were put in: the
// threads of one stage may finish their items out of turn, and the next
// stage still sees them as the input had them.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

template <typename T>
class OrderedQueue {
  public:
    // Holds items with sequence numbers up to `capacity` ahead of the next
    // one to be taken; numbering starts at 0.
    explicit OrderedQueue(size_t capacity) : slots_(capacity > 0 ? capacity : 1) {}
    OrderedQueue(const OrderedQueue&) = delete;
    OrderedQueue& operator=(const OrderedQueue&) = delete;

    // Waits while `seq` lies beyond the window. False when the queue was
    // aborted (the item is then dropped).
    bool Push(uint64_t seq, T item) {
        std::unique_lock<std::mutex> lock(mutex_);
        spaceFreed_.wait(lock, [&] { return aborted_ || seq < next_ + slots_.size(); });
        if (aborted_) return false;
        slots_[seq % slots_.size()] = std::move(item);
        itemAdded_.notify_all();
        return true;
    }

    // The item numbered next, waiting for it. False once the queue is closed
    // and that item was never put in, or when the queue was aborted.
    bool Pop(T* item, uint64_t* seq) {
        std::unique_lock<std::mutex> lock(mutex_);
        auto slot = [&]() -> std::optional<T>& { return slots_[next_ % slots_.size()]; };
        itemAdded_.wait(lock, [&] { return aborted_ || slot().has_value() || closed_; });
        if (aborted_ || !slot().has_value()) return false;
        *item = std::move(*slot());
        slot().reset();
        *seq = next_++;
        spaceFreed_.notify_all();
        return true;
    }

    // No more items will be put in: takers stop after the last one.
    void Close() {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        itemAdded_.notify_all();
    }

    // Stops everything at once: waiting and later calls return false.
    void Abort() {
        std::lock_guard<std::mutex> lock(mutex_);
        aborted_ = true;
        itemAdded_.notify_all();
        spaceFreed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable itemAdded_;
    std::condition_variable spaceFreed_;
    std::vector<std::optional<T>> slots_;
    uint64_t next_ = 0;
    bool closed_ = false;
    bool aborted_ = false;
};
