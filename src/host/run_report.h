#pragma once
// How a command ends: its errors printed as "subburn COMMAND: message" with
// the exit status they call for (2 for a mistyped command, 128 + signal when
// interrupted, 1 otherwise).

#include <cstdio>
#include <functional>
#include <string>

struct RunOutcome {
    int status = 0;
    std::string reason;  // the error printed; empty when the body returned
};

// The exit statuses above, for --help.
void PrintExitStatuses(FILE* out);

int RunReported(const char* command, const std::function<int()>& body);
// The same, telling the caller why the command ended.
RunOutcome RunCaught(const char* command, const std::function<int()>& body);
void PrintWarning(const std::string& message);
// HostError unless the subtitle file will show; a file that loads but holds
// no entry is a warning, given to `warn`.
void RequireSubtitlesShow(const std::string& path,
                          const std::function<void(const std::string&)>& warn = PrintWarning);
