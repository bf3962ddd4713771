/*
 * Decides whether EffectInstance configures again; changes to a field not compared would go
 * unnoticed.
 */
#include "frei0r/effect_settings.h"

bool EffectSettings::operator==(const EffectSettings& other) const {
    return options == other.options && timeUnit == other.timeUnit && file == other.file &&
           track == other.track && styles == other.styles && fontHeight == other.fontHeight;
}
