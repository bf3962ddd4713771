#pragma once
// The test program's own operator new, which the plug-in it loads uses too:
// it counts allocations and can be told to fail one of them.

namespace failingnew {

// Starts a count from 0 in which the failAt-th allocation fails (a throwing
// new throws std::bad_alloc, a nothrow new answers null); 0 fails none.
void Reset(long failAt);
// Allocations counted since Reset.
long Count();

// Allocations are counted (and may fail) only while one of these exists.
class Counting {
  public:
    Counting();
    ~Counting();
    Counting(const Counting&) = delete;
    Counting& operator=(const Counting&) = delete;
};

}  // namespace failingnew
