#pragma once
// Splits a command's arguments: double-dash options belong to the host,
// single-dash options (each with the next argument as its value) go to the
// plug-in verbatim, everything else is positional. "--" ends the options;
// "-h" stands for --help in a command that has it.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/run/usage_error.h"

struct HostOption {
    const char* name;       // without the dashes
    const char* valueName;  // null for a flag
    const char* help;
};

struct CommandLine {
    std::vector<std::string> positionals;
    std::map<std::string, std::string> hostOptions;                  // flags map to ""
    std::vector<std::pair<std::string, std::string>> pluginOptions;  // name without "-", value

    bool Has(const std::string& name) const { return hostOptions.count(name) != 0; }
    std::string Value(const std::string& name, const std::string& otherwise = "") const;
    // The value of an integer host option (UsageError when not a number).
    int IntValue(const std::string& name, int otherwise) const;
};

// How to name a file that begins with '-', for usage messages.
constexpr const char* kDashNameHint = "a file name that begins with '-' goes after '--'";

// argv[0] is the command's name. UsageError on an unknown host option or an
// option without its value.
CommandLine ParseCommandLine(int argc, char** argv, const std::vector<HostOption>& known);

void PrintHostOptions(FILE* out, const std::vector<HostOption>& known);
