#pragma once
// The effect's option line, "-file 'my movie.srt' -fh 40", as the list of
// plug-in options it names: words split at blanks, a word in single quotes
// taken as it stands, one in double quotes with \" and \\ inside, and a
// backslash outside quotes keeping the character after it.

#include <string>

#include "host/cli/plugin_arguments.h"

// HostError for an unclosed quote, a word that is not an option where one
// is expected, or an option without its value. A value may begin with '-'
// ("-shift -500"): the word after an option is always its value.
PluginOptionList ParseOptionLine(const std::string& line);
