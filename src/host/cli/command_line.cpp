/*
 * Turns a command's argv into a CommandLine in one left-to-right pass, checking double-dash names
 * against the command's own option table, and prints that same table as help. Values are stored as
 * plain text; a number is converted only when IntValue asks for it. Mistakes leave as UsageError,
 * thrown either while parsing or later from IntValue, so a caller has to be ready for both.
 */
#include "host/cli/command_line.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {
const HostOption* FindOption(const std::vector<HostOption>& known, const std::string& name) {
    for (const HostOption& option : known)
        if (name == option.name) return &option;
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
    // strtol stops at the first character it cannot use, so "12x" leaves end at the x and is
    // refused. Text with no characters would also leave end at the terminator, hence the separate
    // test of *text. The range test matters where long is wider than int.
    if (!*text || *end || errno || value < INT_MIN || value > INT_MAX)
        throw UsageError("--" + name + " wants a whole number, not '" + it->second + "'");
    return static_cast<int>(value);
}

CommandLine ParseCommandLine(int argc, char** argv, const std::vector<HostOption>& known) {
    CommandLine line;
    bool optionsOn = true;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A lone "-" is too short to be an option and counts as positional; the size test also
        // keeps arg[1] below within the text.
        if (!optionsOn || arg.size() < 2 || arg[0] != '-') {
            line.positionals.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsOn = false;
            continue;
        }
        // -h as users of other tools type it, in a command that has --help.
        if (arg == "-h" && FindOption(known, "help")) {
            line.hostOptions["help"];
            continue;
        }
        if (arg[1] != '-') {
            if (i + 1 >= argc)
                throw UsageError("plug-in option '" + arg + "' needs a value (" + kDashNameHint +
                                 ")");
            // The next argument is taken whatever it looks like: -fy -5 gives the pair fy, -5.
            line.pluginOptions.emplace_back(arg.substr(1), argv[++i]);
            continue;
        }
        std::string name = arg.substr(2);
        std::string value;
        bool inlineValue = false;
        // Only the first '=' splits, so --title=a=b gives title and a=b. The value is copied out
        // before the name is cut.
        if (size_t eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            inlineValue = true;
        }
        const HostOption* option = FindOption(known, name);
        if (!option) throw UsageError("unknown option '--" + name + "'");
        if (option->valueName && !inlineValue) {
            if (i + 1 >= argc) throw UsageError("option '--" + name + "' needs a value");
            value = argv[++i];
        } else if (!option->valueName && inlineValue) {
            throw UsageError("option '--" + name + "' takes no value");
        }
        // A repeated host option overwrites the earlier one, while repeated plug-in options are
        // all kept in order.
        line.hostOptions[name] = value;
    }
    return line;
}

void PrintHostOptions(FILE* out, const std::vector<HostOption>& known) {
    for (const HostOption& option : known) {
        std::string left = std::string("--") + option.name;
        if (option.valueName) left += std::string(" ") + option.valueName;
        std::fprintf(out, "  %-22s %s\n", left.c_str(), option.help);
    }
}
