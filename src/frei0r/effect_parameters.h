#pragma once
// The effect's parameters as frei0r describes them to hosts: the option
// line and the time unit first, then the fields editors show. Hosts read
// and write them by index.

#include "frei0r/effect_settings.h"
#include "frei0r/frei0r_interface.h"

constexpr int kEffectParameterCount = 6;

// False for an index outside 0 to kEffectParameterCount - 1.
bool DescribeEffectParameter(int index, f0r_param_info_t* info);

// `value` points at an f0r_param_string (char*) or an f0r_param_double, as
// the parameter's type is; a null string counts as empty. Out-of-range
// indexes and null values change nothing.
void SetEffectParameter(EffectSettings* settings, int index, const void* value);
// A string parameter is given as a pointer into `settings`, valid until the
// parameter is next set.
void GetEffectParameter(EffectSettings* settings, int index, void* value);
