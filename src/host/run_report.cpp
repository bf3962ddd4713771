/*
 * Runs a command's body and maps the exceptions it handles to a message on standard error and an
 * exit status, which is returned rather than passed to exit. RunCommand adds parsing and help
 * inside the same guarded call. The other functions print warnings, flush the standard output and
 * check a subtitle file.
 */
#include "host/run_report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "host/cancellation.h"
#include "host/command_line.h"
#include "host/subtitle_check.h"

int RunReported(const char* command, const std::function<int()>& body) {
    try {
        return body();
    } catch (const UsageError& e) {
        std::fprintf(stderr, "subburn %s: %s\n", command, e.what());
        return 2;
    } catch (const HostError& e) {
        // Asked before the message is used, because a cancelled run can fail with any HostError;
        // SIGTERM (15) then gives 143.
        if (CancelRequested()) {
            std::fprintf(stderr, "\nsubburn %s: interrupted; nothing written\n", command);
            return CancelExitStatus();
        }
        std::fprintf(stderr, "subburn %s: %s\n", command, e.what());
        return 1;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "subburn %s: out of memory\n", command);
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "subburn %s: internal error: %s\n", command, e.what());
        return 1;
    }
}

int RunCommand(const char* command, int argc, char** argv, const std::vector<HostOption>& options,
               void (*printHelp)(FILE*), const std::function<int(const CommandLine&)>& body) {
    // Parsing happens inside the lambda, so that a UsageError thrown there gives status 2 instead
    // of escaping.
    return RunReported(command, [&] {
        const CommandLine line = ParseCommandLine(argc, argv, options);
        if (line.Has("help")) {
            printHelp(stdout);
            return 0;
        }
        return body(line);
    });
}

void PrintWarning(const std::string& message) {
    std::fprintf(stderr, "subburn: warning: %s\n", message.c_str());
}

bool FlushStandardOutput() {
    // A stale errno from an unrelated call would otherwise be printed as the cause. When the flush
    // itself succeeds but the error flag was already set, errno can stay 0 and the general text is
    // used.
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    std::fprintf(stderr, "subburn: cannot write to the standard output: %s\n",
                 errno ? std::strerror(errno) : "write error");
    std::clearerr(stdout);  // reported: a later flush need not say it again
    return false;
}

void RequireSubtitlesShow(const std::string& path) {
    SubtitleCheck check = CheckSubtitleFile(path);
    if (check.level == SubtitleCheckLevel::kError) throw HostError(check.message);
    if (check.level == SubtitleCheckLevel::kWarning) PrintWarning(check.message);
}
