#include "host/run/cancellation.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "host/run/host_error.h"

namespace {
// Every signal whose default action ends the process and that can be
// caught: a closed terminal or ssh session, Ctrl-C and Ctrl-\, kill, a
// reader gone from a pipe, timers and the user signals.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGTERM, SIGQUIT,
                                  SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2};
constexpr size_t kSignalCount = sizeof(kEndingSignals) / sizeof(kEndingSignals[0]);

std::atomic<int> g_signal{0};
// Fixed storage: the handler may only touch what is already in memory.
char g_removeOnSignal[4096];
struct sigaction g_previous[kSignalCount];
bool g_installed[kSignalCount];

void OnSignal(int signo) {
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
    for (size_t i = 0; i < kSignalCount; ++i) {
        // A signal the caller ignores (nohup, a background job) stays
        // ignored: the run must then survive it.
        g_installed[i] = sigaction(kEndingSignals[i], nullptr, &g_previous[i]) == 0 &&
                         g_previous[i].sa_handler != SIG_IGN &&
                         sigaction(kEndingSignals[i], &action, nullptr) == 0;
    }
}

CancellationScope::~CancellationScope() {
    for (size_t i = 0; i < kSignalCount; ++i)
        if (g_installed[i]) sigaction(kEndingSignals[i], &g_previous[i], nullptr);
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
    if (path.empty() || path.size() >= sizeof(g_removeOnSignal)) return;
    std::memcpy(g_removeOnSignal + 1, path.c_str() + 1, path.size());
    g_removeOnSignal[0] = path[0];
}
