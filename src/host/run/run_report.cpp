/*
 * Runs a command's body and turns the way it ended into an exit status and a line on stderr.
 * RunCaught maps the exceptions it catches to statuses and lets Failed print the reason and hand
 * it back; RunReported keeps just the status. Warnings, notes and the flush check leave the status
 * to their caller.
 */
#include "host/run/run_report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "host/run/cancellation.h"
#include "host/run/usage_error.h"

namespace {
RunOutcome Failed(const char* command, int status, const std::string& reason) {
    std::fprintf(stderr, "subburn %s: %s\n", command, reason.c_str());
    return {status, reason};
}
}  // namespace

void PrintExitStatuses(FILE* out) {
    std::fprintf(out,
                 "\nexit status:\n"
                 "  0      done (or, for burn --skip-existing, the output already existed)\n"
                 "  1      bad input or a failed run; no output is left behind\n"
                 "  2      bad usage: a mistyped command, option or value\n"
                 "  128+N  ended by signal N (130: Ctrl-C, 143: SIGTERM); no output left\n");
}

int RunReported(const char* command, const std::function<int()>& body) {
    return RunCaught(command, body).status;
}

// A body that returns keeps its own status, even if a signal arrived meanwhile. An exception not
// derived from std::exception passes through to the caller.
RunOutcome RunCaught(const char* command, const std::function<int()>& body) {
    try {
        return {body(), ""};
    } catch (const UsageError& e) {
        return Failed(command, 2, e.what());
    } catch (const HostError& e) {
        // After a signal, a HostError counts as the interruption whatever its message says:
        // SIGINT, number 2, gives 130 instead of 1.
        if (CancelRequested()) {
            std::fprintf(stderr, "\n");
            return Failed(command, CancelExitStatus(), "interrupted; nothing written");
        }
        return Failed(command, 1, e.what());
    } catch (const std::bad_alloc&) {
        // Caught ahead of its base std::exception, which would report an internal error.
        return Failed(command, 1, "out of memory");
    } catch (const std::exception& e) {
        return Failed(command, 1, std::string("internal error: ") + e.what());
    }
}

void PrintWarning(const std::string& message) {
    std::fprintf(stderr, "subburn: warning: %s\n", message.c_str());
}

void PrintNote(const std::string& message) {
    std::fprintf(stderr, "subburn: %s\n", message.c_str());
}

bool FlushStandardOutput() {
    // Output larger than the stream's buffer fails while it is printed, and
    // the stream may then have nothing left to flush: the cause is the errno
    // of that earlier write.
    const int earlier = std::ferror(stdout) ? errno : 0;
    // Cleared so that a value left by an unrelated call is not taken for the flush's cause.
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    const int cause = errno ? errno : earlier;
    std::fprintf(stderr, "subburn: cannot write to the standard output: %s\n",
                 cause ? std::strerror(cause) : "write error");
    std::clearerr(stdout);  // reported: a later flush need not say it again
    return false;
}
