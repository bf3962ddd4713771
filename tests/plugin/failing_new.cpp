/*
 * Replaces the global new and delete with versions over malloc and free that can fail one chosen
 * allocation. Reset sets the target, a Counting object arms the counter, and ShouldFail numbers
 * each armed allocation.
 */
#include "plugin/failing_new.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> gArmed{false};
std::atomic<long> gCount{0};
std::atomic<long> gFailAt{0};

// Whether this allocation is the one to fail.
bool ShouldFail() {
    if (!gArmed.load(std::memory_order_relaxed)) return false;
    // fetch_add returns the old value, so numbering starts at 1 and a target of 0 never matches.
    // Being atomic, it gives no two threads the same number.
    const long count = gCount.fetch_add(1, std::memory_order_relaxed) + 1;
    return count == gFailAt.load(std::memory_order_relaxed);
}

void* Allocate(std::size_t size) {
    if (ShouldFail()) return nullptr;
    // malloc(0) may return null, which would pass for a failure.
    return std::malloc(size ? size : 1);
}

void* AllocateOrThrow(std::size_t size) {
    void* memory = Allocate(size);
    if (!memory) throw std::bad_alloc();
    return memory;
}

}  // namespace

namespace failingnew {

// Counting scopes do not restart the count, so several share one numbering until the next Reset.
void Reset(long failAt) {
    gCount = 0;
    gFailAt = failAt;
}

long Count() { return gCount.load(); }

Counting::Counting() { gArmed = true; }
// A plain flag, not a depth: scopes must not nest.
Counting::~Counting() { gArmed = false; }

}  // namespace failingnew

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
