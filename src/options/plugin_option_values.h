#pragma once
// The values of the plug-in's options, one member per row of
// options/plugin_options.def with the row's default.

#define SUBBURN_OPTION_TYPE_INT int
#define SUBBURN_OPTION_TYPE_STRING const char*
struct PluginOptionValues {
#define PLUGIN_OPTION(name, kind, look, value, range, sized, argument, help) \
    SUBBURN_OPTION_TYPE_##kind name = value;
#include "options/plugin_options.def"
#undef PLUGIN_OPTION
};
#undef SUBBURN_OPTION_TYPE_INT
#undef SUBBURN_OPTION_TYPE_STRING

// Which rows one parse found in its argv, one member per row.
struct GivenPluginOptions {
#define PLUGIN_OPTION(name, kind, look, value, range, sized, argument, help) bool name = false;
#include "options/plugin_options.def"
#undef PLUGIN_OPTION
};
