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
// "subburn: message", for what a command says it did.
void PrintNote(const std::string& message);
// Writes out what the standard output holds; false, with the reason
// printed once, when any of it could not be written.
bool FlushStandardOutput();
