#pragma once
// The listings made of the plug-in's option rows: --help and the README's
// table.

#include <cstdio>
#include <string>

// The options with their ranges and defaults, for --help.
void PrintPluginOptions(FILE* out);

// The same as the Markdown table the README carries.
std::string PluginOptionsMarkdown();
