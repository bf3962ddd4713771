/*
 * Runs one subcommand with parsing, the --help answer and the body all inside a single RunCaught
 * call, so a bad option is reported the same way as an error thrown by the body.
 */
#include "host/cli/command_run.h"

int RunCommand(const char* command, int argc, char** argv, const std::vector<HostOption>& options,
               void (*printHelp)(FILE*), const std::function<int(const CommandLine&)>& body) {
    return RunCommandCaught(command, argc, argv, options, printHelp, body).status;
}

RunOutcome RunCommandCaught(const char* command, int argc, char** argv,
                            const std::vector<HostOption>& options, void (*printHelp)(FILE*),
                            const std::function<int(const CommandLine&)>& body) {
    return RunCaught(command, [&] {
        const CommandLine line = ParseCommandLine(argc, argv, options);
        // Checked before the body, which therefore need not handle help itself.
        if (line.Has("help")) {
            printHelp(stdout);
            return 0;
        }
        return body(line);
    });
}
