// The report writer's handling of names on arbitrary bytes: the JSON stays
// valid UTF-8 without raw control characters whatever the input, subtitle
// and output names hold, a report says it finished exactly the output it
// names, and deciding where a report would go (links, devices, /proc)
// gives an answer or a clear error, never a crash.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/cli/command_line.h"
#include "host/pipeline/burn_report.h"
#include "host/run/write_destination.h"
#include "platform/utf8_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    BurnReport report;
    report.input = name;
    report.subtitles = name;
    report.output = name;
    report.reason = name;
    report.notes = {name};
    const std::string json = report.ToJson();
    if (!IsValidUtf8(json.data(), json.size())) std::abort();
    for (const char c : json)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n') std::abort();
    if (!BurnReport::SaysFinished(json, name)) std::abort();
    if (BurnReport::SaysFinished(json, name + "x")) std::abort();
    report.exitStatus = 1;
    if (BurnReport::SaysFinished(report.ToJson(), name)) std::abort();

    // Only names without NUL reach the file system.
    if (name.find('\0') != std::string::npos) return 0;
    try {
        const WriteDestination destination = DestinationOf(name, "report");
        if (destination.path.empty()) std::abort();
    } catch (const HostError&) {
    }
    return 0;
}
