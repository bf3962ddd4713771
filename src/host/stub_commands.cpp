// Placeholders until each command lands in its own file; each one that
// lands removes its line here.
#include <cstdio>

#include "host/commands.h"

namespace {
int NotYet(const char* name) {
    std::fprintf(stderr, "subburn %s: not built yet\n", name);
    return 1;
}
}  // namespace

int RunPreviewCommand(int, char**) { return NotYet("preview"); }
int RunDemoCommand(int, char**) { return NotYet("demo"); }
