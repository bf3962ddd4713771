#pragma once
// Signals that would end the process during a run (HUP, INT, TERM, QUIT,
// PIPE, ALRM, USR1, USR2): the first asks the run to stop (it then cleans up
// and exits 128 + signal); a second one removes the file registered here
// and ends the process at once. Signals the caller ignores stay ignored.

#include <string>

class CancellationScope {
  public:
    CancellationScope();   // installs the handlers
    ~CancellationScope();  // restores the previous ones
    CancellationScope(const CancellationScope&) = delete;
    CancellationScope& operator=(const CancellationScope&) = delete;
};

bool CancelRequested();
// HostError("interrupted") once a signal asked to stop.
void ThrowIfCancelled();
// 128 + the signal that asked to stop; 0 when none did.
int CancelExitStatus();
// For AVIOInterruptCB: non-zero makes blocking libavformat calls give up.
int CancelInterruptCallback(void* unused);
// The file a second signal removes; empty to remove none.
void SetFileToRemoveOnSignal(const std::string& path);
