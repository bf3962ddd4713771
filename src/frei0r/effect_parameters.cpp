/*
 * Maps the parameter indexes hosts use to fields of EffectSettings through one table, which
 * describing, setting and getting all share. Setting only stores the value; EffectInstance notices
 * the change at its next update.
 */
#include "frei0r/effect_parameters.h"

#include <string>

namespace {

// Exactly one of text and number is set in a row. The setter and getter choose by text, not by
// type, so the two must agree or the host's pointer is read as the wrong type.
struct ParameterRow {
    const char* name;
    int type;
    const char* explanation;
    std::string EffectSettings::*text;  // string parameters
    double EffectSettings::*number;     // double parameters
};

// A row's position is the index hosts use. With fewer rows than the count, the rest would be
// zeroed and have neither field to point at.
const ParameterRow kParameters[kEffectParameterCount] = {
    {"options", F0R_PARAM_STRING,
     "subburn's plug-in options, as -file movie.srt -fh 40 (subburn burn --help lists them)",
     &EffectSettings::options, nullptr},
    {"time_unit", F0R_PARAM_STRING,
     "what the host's frame times count: s (seconds; MLT, GStreamer) or ms (ffmpeg's frei0r "
     "filter)",
     &EffectSettings::timeUnit, nullptr},
    {"file", F0R_PARAM_STRING,
     "subtitle file (.srt, .ssa, .ass, or a media file with subtitle tracks); replaces -file",
     &EffectSettings::file, nullptr},
    {"subtitle_track", F0R_PARAM_STRING,
     "subtitle track of a media file: N (from 0), lang=CODE, title=TEXT or forced; replaces "
     "-track",
     &EffectSettings::track, nullptr},
    {"styles", F0R_PARAM_STRING,
     "look of .ass/.ssa files: file (their own styles, the default) or plain (the plug-in "
     "options' look)",
     &EffectSettings::styles, nullptr},
    {"font_height", F0R_PARAM_DOUBLE,
     "font height as a fraction of the frame's height (0.045: 1/22); 0 for -fh or the default",
     nullptr, &EffectSettings::fontHeight},
};

const ParameterRow* RowAt(int index) {
    return index >= 0 && index < kEffectParameterCount ? &kParameters[index] : nullptr;
}

}  // namespace

bool DescribeEffectParameter(int index, f0r_param_info_t* info) {
    const ParameterRow* row = RowAt(index);
    if (!row || !info) return false;
    info->name = row->name;
    info->type = row->type;
    info->explanation = row->explanation;
    return true;
}

// Values are not checked here: a font_height of 1.5 is stored, and ConfigureEffect refuses it
// later.
void SetEffectParameter(EffectSettings* settings, int index, const void* value) {
    const ParameterRow* row = RowAt(index);
    if (!row || !settings || !value) return;
    if (row->text) {
        // The value points at the host's char pointer, hence the extra dereference; the assignment
        // copies the text.
        const char* text = *static_cast<const f0r_param_string*>(value);
        settings->*row->text = text ? text : "";
    } else {
        settings->*row->number = *static_cast<const f0r_param_double*>(value);
    }
}

void GetEffectParameter(EffectSettings* settings, int index, void* value) {
    const ParameterRow* row = RowAt(index);
    if (!row || !settings || !value) return;
    if (row->text)
        *static_cast<f0r_param_string*>(value) = (settings->*row->text).data();
    else
        *static_cast<f0r_param_double*>(value) = settings->*row->number;
}
