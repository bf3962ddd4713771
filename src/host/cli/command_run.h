#pragma once
// A command run from its arguments: --help, or the body with the parsed
// command line, its errors reported as run_report.h says.

#include <cstdio>
#include <functional>
#include <vector>

#include "host/cli/command_line.h"
#include "host/run/run_report.h"

// The command's arguments follow `options`: --help prints `printHelp` to
// the standard output, anything else goes to `body`.
int RunCommand(const char* command, int argc, char** argv, const std::vector<HostOption>& options,
               void (*printHelp)(FILE*), const std::function<int(const CommandLine&)>& body);
// The same, telling the caller why the command ended.
RunOutcome RunCommandCaught(const char* command, int argc, char** argv,
                            const std::vector<HostOption>& options, void (*printHelp)(FILE*),
                            const std::function<int(const CommandLine&)>& body);
