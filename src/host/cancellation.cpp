/*
 * Turns SIGINT and SIGTERM into a flag that the working code polls, so that an interrupted run
 * unwinds through HostError and cleans up after itself. A CancellationScope installs the handler
 * and later restores the old ones; the flag outlives the scope, which keeps the exit status
 * available.
 */
#include "host/cancellation.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "host/host_error.h"

namespace {
std::atomic<int> g_signal{0};
// Fixed storage: the handler may only touch what is already in memory.
char g_removeOnSignal[4096];
struct sigaction g_oldInt;
struct sigaction g_oldTerm;

void OnSignal(int signo) {
    // The first signal is just recorded. A second one removes the registered file and leaves at
    // once, with 130 for SIGINT (128 + 2). unlink and _exit may both be called from a handler.
    if (g_signal.exchange(signo) != 0) {
        if (g_removeOnSignal[0]) unlink(g_removeOnSignal);
        _exit(128 + signo);
    }
}
}  // namespace

CancellationScope::CancellationScope() {
    g_signal = 0;
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &g_oldInt);
    sigaction(SIGTERM, &action, &g_oldTerm);
}

CancellationScope::~CancellationScope() {
    sigaction(SIGINT, &g_oldInt, nullptr);
    sigaction(SIGTERM, &g_oldTerm, nullptr);
    SetFileToRemoveOnSignal("");
}

bool CancelRequested() { return g_signal.load() != 0; }

void ThrowIfCancelled() {
    if (CancelRequested()) throw HostError("interrupted");
}

int CancelExitStatus() {
    int signo = g_signal.load();
    return signo ? 128 + signo : 0;
}

int CancelInterruptCallback(void*) { return CancelRequested() ? 1 : 0; }

void SetFileToRemoveOnSignal(const std::string& path) {
    // Clear first so that a signal in between never sees half a name.
    g_removeOnSignal[0] = '\0';
    // A name that does not fit is not registered at all, since a cut one could name another file.
    if (path.empty() || path.size() >= sizeof(g_removeOnSignal)) return;
    // Everything behind the first character goes in first, the final null included; the first
    // character then makes the name valid.
    std::memcpy(g_removeOnSignal + 1, path.c_str() + 1, path.size());
    g_removeOnSignal[0] = path[0];
}
