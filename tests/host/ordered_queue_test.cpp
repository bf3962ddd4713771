// The hand-over between the burn's threads: items in sequence order whatever
// order they came in, bounded, and stopping without anyone left waiting.

#include "host/pipeline/ordered_queue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(OrderedQueueTest, ManyPuttersAndTakersSeeTheSequenceOrder) {
    constexpr uint64_t kItems = 2000;
    constexpr int kThreads = 4;
    OrderedQueue<uint64_t> in(3);
    OrderedQueue<uint64_t> out(2 * kThreads);
    // Several workers take from one queue and put into the other as they
    // finish, the way the drawing threads do.
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&] {
            uint64_t value = 0, seq = 0;
            while (in.Pop(&value, &seq)) {
                if (seq % 7 == 0) std::this_thread::yield();
                ASSERT_TRUE(out.Push(seq, value * 10));
            }
        });
    std::thread feeder([&] {
        for (uint64_t i = 0; i < kItems; ++i) ASSERT_TRUE(in.Push(i, i));
        in.Close();
    });
    std::thread closer([&] {
        feeder.join();
        for (std::thread& worker : workers) worker.join();
        out.Close();
    });
    uint64_t value = 0, seq = 0, expected = 0;
    while (out.Pop(&value, &seq)) {
        ASSERT_EQ(seq, expected);
        ASSERT_EQ(value, expected * 10);
        ++expected;
    }
    closer.join();
    EXPECT_EQ(expected, kItems);
}

TEST(OrderedQueueTest, AbortWakesWhoeverWaits) {
    OrderedQueue<int> full(1);
    OrderedQueue<int> empty(1);
    ASSERT_TRUE(full.Push(0, 0));
    bool pushed = true, popped = true;
    std::thread putter([&] { pushed = full.Push(1, 1); });  // waits for room
    std::thread taker([&] {
        int value = 0;
        uint64_t seq = 0;
        popped = empty.Pop(&value, &seq);  // waits for an item
    });
    full.Abort();
    empty.Abort();
    putter.join();
    taker.join();
    EXPECT_FALSE(pushed);
    EXPECT_FALSE(popped);
    int value = 0;
    uint64_t seq = 0;
    EXPECT_FALSE(full.Pop(&value, &seq)) << "an aborted queue gives nothing more";
}

TEST(OrderedQueueTest, CloseEndsTakingAfterTheLastItem) {
    OrderedQueue<int> queue(4);
    ASSERT_TRUE(queue.Push(1, 11));
    ASSERT_TRUE(queue.Push(0, 10));
    queue.Close();
    int value = 0;
    uint64_t seq = 0;
    ASSERT_TRUE(queue.Pop(&value, &seq));
    EXPECT_EQ(value, 10);
    ASSERT_TRUE(queue.Pop(&value, &seq));
    EXPECT_EQ(value, 11);
    EXPECT_FALSE(queue.Pop(&value, &seq));
}

}  // namespace
