#pragma once
// How a command ends: its errors printed as "subburn COMMAND: message" with
// the exit status they call for (2 for a mistyped command, 128 + signal when
// interrupted, 1 otherwise).

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct CommandLine;
struct HostOption;

struct RunOutcome {
    int status = 0;
    std::string reason;  // the error printed; empty when the body returned
};

// The exit statuses above, for --help.
void PrintExitStatuses(FILE* out);

int RunReported(const char* command, const std::function<int()>& body);
// The same for a command whose arguments follow `options`: --help prints
// `printHelp` to the standard output, anything else goes to `body`.
int RunCommand(const char* command, int argc, char** argv, const std::vector<HostOption>& options,
               void (*printHelp)(FILE*), const std::function<int(const CommandLine&)>& body);
// Both, telling the caller why the command ended.
RunOutcome RunCaught(const char* command, const std::function<int()>& body);
RunOutcome RunCommandCaught(const char* command, int argc, char** argv,
                            const std::vector<HostOption>& options, void (*printHelp)(FILE*),
                            const std::function<int(const CommandLine&)>& body);
void PrintWarning(const std::string& message);
// "subburn: message", for what a command says it did.
void PrintNote(const std::string& message);
// Writes out what the standard output holds; false, with the reason
// printed once, when any of it could not be written.
bool FlushStandardOutput();
// HostError unless the subtitle file will show; a file that loads but holds
// no entry is a warning.
void RequireSubtitlesShow(const std::string& path);
