// Once its result buffer has grown, a lookup allocates nothing: counted by
// replacing the global allocation functions in this test program.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "subtitle/xc_subtitle_manager.h"
#include "support/test_paths.h"

namespace {
// Relaxed order is enough for this counter: the test needs the number itself, not any ordering
// with other memory.
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, so a size of 0 asks for one byte and null can mean nothing but
    // failure.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// These must release with free because the replaced operator new takes its memory from malloc.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(LookupAllocationTest, LookupsAllocateNothingOnceTheBufferHasGrown) {
    std::string srt;
    for (int i = 1; i <= 50; ++i) {
        // Cue i starts at 10 + i seconds with 7 * i letters, and the end is 60 s throughout. Cue 1
        // runs from 11 s with 7 letters, cue 2 from 12 s with 14, so the answer grows as more cues
        // overlap.
        srt += std::to_string(i) + "\n00:00:" + std::to_string(10 + i) + ",000 --> 00:01:00,000\n" +
               std::string(static_cast<size_t>(i) * 7, 'a' + i % 26) + "\n\n";
    }
    const std::string path = testpaths::MakeTempDir() + "/many.srt";
    std::ofstream(path, std::ios::binary) << srt;
    const std::u16string wide(srt.begin(), srt.end());
    std::string utf16 = "\xff\xfe";
    // Low byte first, then a zero high byte, matches the little-endian mark FF FE above; this
    // works because the text is plain ASCII.
    for (char16_t u : wide) utf16 += std::string{static_cast<char>(u), '\0'};
    const std::string widePath = testpaths::MakeTempDir() + "/wide.srt";
    std::ofstream(widePath, std::ios::binary) << utf16;

    for (const std::string& file : {path, widePath}) {
        SCOPED_TRACE(file);
        xcSubtitleManager manager;
        ASSERT_TRUE(manager.Load(file.c_str()));
        // The two lookups return different pointer types, so both become const void* for a single
        // null check.
        const auto ask = [&manager](int64_t t) {
            return manager.isUtf16 ? static_cast<const void*>(manager.GetTextW(t))
                                   : static_cast<const void*>(manager.GetText(t));
        };
        ask(59000);  // every cue active: the longest answer
        // Read after the lookup above, so that the growth of the buffer is not counted.
        const long before = allocations.load();
        // Steps of 37 ms also cover the time before the first cue and after the last end, where
        // the answer must still not be null.
        for (int64_t t = 0; t < 70000; t += 37) ASSERT_NE(ask(t), nullptr);
        EXPECT_EQ(allocations.load(), before);
    }
}

}  // namespace
