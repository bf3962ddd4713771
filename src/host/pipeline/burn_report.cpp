#include "host/pipeline/burn_report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/run/host_error.h"
#include "host/run/write_destination.h"

namespace {
// Length of the valid UTF-8 sequence at `s`, 0 when it is not one.
size_t Utf8Length(const unsigned char* s, size_t left) {
    unsigned char c = s[0];
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || n > left) return 0;
    for (size_t i = 1; i < n; ++i)
        if ((s[i] & 0xC0) != 0x80) return 0;
    if (n == 2 && c < 0xC2) return 0;                   // overlong
    if (n == 3 && c == 0xE0 && s[1] < 0xA0) return 0;   // overlong
    if (n == 3 && c == 0xED && s[1] >= 0xA0) return 0;  // surrogate
    if (n == 4 && c == 0xF0 && s[1] < 0x90) return 0;   // overlong
    if (n == 4 && (c > 0xF4 || (c == 0xF4 && s[1] >= 0x90))) return 0;
    return n;
}

// A JSON string. File names are bytes: what is not UTF-8 becomes U+FFFD,
// so that the report stays valid JSON.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        unsigned char c = bytes[i];
        size_t n = Utf8Length(bytes + i, text.size() - i);
        if (n == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
            out += escaped;
        } else {
            out.append(text, i, n);
        }
        i += n;
    }
    return out + "\"";
}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.3f", value);
    return text;
}

std::string Seconds(int64_t us) { return Number(us / 1e6); }

std::string List(const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + Quoted(items[i]);
    return out + "]";
}
}  // namespace

std::string BurnReport::Outcome() const {
    if (exitStatus == 0) return skipped ? "skipped" : "done";
    if (exitStatus == 2) return "usage";
    if (exitStatus > 128) return "interrupted";
    return "failed";
}

std::string BurnReport::ToJson() const {
    const std::string spanJson = "{\"start\": " + Seconds(span.startUs) + ", \"duration\": " +
                                 (span.durationUs < 0 ? "null" : Seconds(span.durationUs)) + "}";
    double fps = burnSeconds > 0 ? frames / burnSeconds : 0;
    std::string json = "{\n";
    json += "  \"input\": " + Quoted(input) + ",\n";
    json += "  \"subtitles\": " + Quoted(subtitles) + ",\n";
    if (trackNumber >= 0) {
        json += "  \"track\": {\"number\": " + std::to_string(trackNumber) +
                ", \"codec\": " + Quoted(trackCodec) + ", \"language\": " + Quoted(trackLanguage) +
                ", \"title\": " + Quoted(trackTitle) +
                ", \"events\": " + std::to_string(trackEvents) + "},\n";
    }
    json += "  \"output\": " + Quoted(output) + ",\n";
    json += "  \"span\": " + spanJson + ",\n";
    json += "  \"outcome\": " + Quoted(Outcome()) + ",\n";
    json += "  \"exit_status\": " + std::to_string(exitStatus) + ",\n";
    json += "  \"reason\": " + Quoted(reason) + ",\n";
    json += "  \"frames\": " + std::to_string(frames) + ",\n";
    json += "  \"duration\": " + Number(mediaSeconds) + ",\n";
    json += "  \"seconds\": " + Number(runSeconds) + ",\n";
    json += "  \"fps\": " + Number(fps) + ",\n";
    json += "  \"encoder\": " + Quoted(encoder) + ",\n";
    json += "  \"smart\": " +
            (smart ? "{\"gops_copied\": " + std::to_string(copiedGops) +
                         ", \"gops_reencoded\": " + std::to_string(reencodedGops) +
                         ", \"reencoded_share\": " + Number(reencodedShare) +
                         ", \"scan_seconds\": " + Number(scanSeconds) +
                         ", \"copy_seconds\": " + Number(copySeconds) +
                         ", \"encode_seconds\": " + Number(encodeSeconds) + "}"
                   : std::string("null")) +
            ",\n";
    json += "  \"kept\": " + List(kept) + ",\n";
    json += "  \"dropped\": " + List(dropped) + ",\n";
    json += "  \"notes\": " + List(notes) + ",\n";
    json += "  \"warnings\": " + List(warnings) + "\n";
    return json + "}\n";
}

void BurnReport::CheckWritable(const std::string& path) {
    struct stat existing;
    if (stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))
        throw HostError("cannot write the report '" + path + "': " + std::strerror(EISDIR));
    const WriteDestination destination = DestinationOf(path, "report");
    if (destination.kind == WriteDestination::Kind::kInPlace) return;
    if (access(DirectoryOf(destination.path).c_str(), W_OK) != 0)
        throw HostError("cannot write the report '" + path + "': " + std::strerror(errno));
}

void BurnReport::WriteInto(const TemporaryOutput& target, const std::string& path) const {
    // A pipe or a descriptor's name (/dev/stdout) is written where it stands:
    // appended to, as the shell's >> would have it, never truncated.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (target.direct() ? O_APPEND : O_TRUNC);
    const int fd = open(target.writePath().c_str(), flags, 0666);
    if (fd < 0) throw HostError("cannot write the report '" + path + "': " + std::strerror(errno));
    const std::string json = ToJson();
    bool ok = true;
    for (size_t done = 0; ok && done < json.size();) {
        const ssize_t n = write(fd, json.data() + done, json.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    std::string cause = ok ? "" : std::strerror(errno);
    if (close(fd) != 0 && ok) {
        ok = false;
        cause = std::strerror(errno);
    }
    if (!ok) throw HostError("cannot write the report '" + path + "': " + cause);
}

bool BurnReport::SaysFinished(const std::string& json, const std::string& output) {
    const bool finished = json.find("\"outcome\": \"done\"") != std::string::npos ||
                          json.find("\"outcome\": \"skipped\"") != std::string::npos;
    return finished && json.find("\"output\": " + Quoted(output) + ",") != std::string::npos;
}
