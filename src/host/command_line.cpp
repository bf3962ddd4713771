/*
 * Splits the command line into positional arguments, plug-in options (one dash) and host options
 * (two dashes), and reads host values back. ParseCommandLine checks host names against the
 * command's table but passes plug-in options on unchecked. PrintHostOptions prints help from the
 * same kind of table.
 */
#include "host/command_line.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {
// The result points into `specs`, which must outlive it; nullptr means the name is unknown.
const HostOptionSpec* FindSpec(const std::vector<HostOptionSpec>& specs, const std::string& name) {
    for (const HostOptionSpec& spec : specs)
        if (name == spec.name) return &spec;
    return nullptr;
}
}  // namespace

std::string CommandLine::Value(const std::string& name, const std::string& otherwise) const {
    auto it = hostOptions.find(name);
    return it == hostOptions.end() ? otherwise : it->second;
}

int CommandLine::IntValue(const std::string& name, int otherwise) const {
    auto it = hostOptions.find(name);
    if (it == hostOptions.end()) return otherwise;
    const char* text = it->second.c_str();
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    // Each test catches a different input: `*text` an empty value, `*end` trailing characters as
    // in "12x", errno a number too big for long, and the INT limits one that fits a 64-bit long
    // but not an int.
    if (!*text || *end || errno || value < INT_MIN || value > INT_MAX)
        throw UsageError("--" + name + " wants a whole number, not '" + it->second + "'");
    return static_cast<int>(value);
}

CommandLine ParseCommandLine(int argc, char** argv, const std::vector<HostOptionSpec>& specs) {
    CommandLine line;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A lone "-" is too short to be an option and counts as positional, as does every argument
        // after "--".
        if (!options || arg.size() < 2 || arg[0] != '-') {
            line.positionals.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options = false;
            continue;
        }
        if (arg[1] != '-') {
            if (i + 1 >= argc) throw UsageError("plug-in option '" + arg + "' needs a value");
            // The next word is taken whatever it looks like, so "-shift -500" gives shift the
            // value "-500". Repeats are all kept, in order.
            line.pluginOptions.emplace_back(arg.substr(1), argv[++i]);
            continue;
        }
        std::string name = arg.substr(2);
        std::string value;
        bool inlineValue = false;
        // Only the first '=' splits, so "--track=title=a=b" gives the name "track" and the value
        // "title=a=b". An empty value after '=' still counts as given.
        if (size_t eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            inlineValue = true;
        }
        const HostOptionSpec* spec = FindSpec(specs, name);
        if (!spec) throw UsageError("unknown option '--" + name + "'");
        if (spec->valueName && !inlineValue) {
            if (i + 1 >= argc) throw UsageError("option '--" + name + "' needs a value");
            value = argv[++i];
        } else if (!spec->valueName && inlineValue) {
            throw UsageError("option '--" + name + "' takes no value");
        }
        // A repeated host option overwrites the earlier value. Options without a value are stored
        // with an empty one, so their presence can be tested.
        line.hostOptions[name] = value;
    }
    return line;
}

void PrintHostOptions(FILE* out, const std::vector<HostOptionSpec>& specs) {
    for (const HostOptionSpec& spec : specs) {
        std::string left = std::string("--") + spec.name;
        if (spec.valueName) left += std::string(" ") + spec.valueName;
        // The left column is padded to 22 characters; a longer entry is not cut but pushes its
        // help text to the right.
        std::fprintf(out, "  %-22s %s\n", left.c_str(), spec.help);
    }
}
