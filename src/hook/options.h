#pragma once
// The plug-in's command-line options: a table of option rows in the style of
// FFmpeg's command-line tools, the process-wide option values it writes, and
// the parser. The options themselves are listed once, in
// options/plugin_options.def.

#include <cstdint>
#include <string>

#include "options/plugin_option_values.h"

// Row flags. Every row of the plug-in's own table has an argument and is a
// string or an integer; the parser also knows the other kinds.
constexpr int HAS_ARG = 0x0001;
constexpr int OPT_BOOL = 0x0002;
constexpr int OPT_STRING = 0x0008;
constexpr int OPT_INT = 0x0080;
constexpr int OPT_FLOAT = 0x0100;
constexpr int OPT_FUNC2 = 0x0400;
constexpr int OPT_INT64 = 0x0800;

struct OptionDef {
    const char* name;
    int flags;
    union {
        void* dst;                                              // the variable
        int (*funcArg)(const char* arg);                        // handler with the argument
        int (*funcNameArg)(const char* name, const char* arg);  // OPT_FUNC2 handler
    } u;
    const char* help;  // as FFmpeg's rows carry them; the parser ignores both
    const char* argName;
};

// The process-wide option values. They keep their values from one Configure
// to the next and are read only by Configure, through ParseOptionValues.
extern PluginOptionValues gPluginOptions;

// The plug-in's table, one row per option of options/plugin_options.def, ended
// by an all-zero row.
const OptionDef* PluginOptionTable();

// Parses argv[1..argc-1] into the plug-in's option values. An unknown
// option or a missing argument prints a message naming argv[0] and ends the
// process with status 1.
void ParseOptions(int argc, char** argv);

// ParseOptions, then a copy of the values it leaves, taken before another
// thread's parse can change them, and, in `given`, the rows this argv gave.
// Parses on several threads are serialised.
PluginOptionValues ParseOptionValues(int argc, char** argv, GivenPluginOptions* given = nullptr);

// The same with any table ended by an all-zero row.
void ParseOptionsWithTable(const OptionDef* table, int argc, char** argv);

// The current value of a string or integer row as text ("" for a null
// string), for help listings.
std::string OptionValueText(const OptionDef& row);
