// The frei0r interface of the effect: C functions that hosts find with
// dlsym. Nothing thrown inside may reach the host; a failed construction
// gives a null instance, which every other function takes and ignores.

#include <new>

#include "frei0r/effect_instance.h"
#include "frei0r/effect_parameters.h"
#include "frei0r/frei0r_interface.h"

#define SUBBURN_FREI0R_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
EffectInstance* InstanceOf(f0r_instance_t instance) {
    return static_cast<EffectInstance*>(instance);
}
}  // namespace

SUBBURN_FREI0R_EXPORT int f0r_init() { return 1; }

SUBBURN_FREI0R_EXPORT void f0r_deinit() {}

SUBBURN_FREI0R_EXPORT void f0r_get_plugin_info(f0r_plugin_info_t* info) {
    if (!info) return;
    info->name = "subburn";
    info->author = "subburn";
    info->plugin_type = F0R_PLUGIN_TYPE_FILTER;
    info->color_model = F0R_COLOR_MODEL_RGBA8888;
    info->frei0r_version = FREI0R_MAJOR_VERSION;
    info->major_version = 0;
    info->minor_version = 1;
    info->num_params = kEffectParameterCount;
    info->explanation =
        "burns SubRip, SSA and ASS subtitles (or a media file's subtitle track) "
        "into the frames";
}

SUBBURN_FREI0R_EXPORT void f0r_get_param_info(f0r_param_info_t* info, int param_index) {
    static_cast<void>(DescribeEffectParameter(param_index, info));  // nothing to fill for others
}

SUBBURN_FREI0R_EXPORT f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
    return new (std::nothrow) EffectInstance(width, height);
}

SUBBURN_FREI0R_EXPORT void f0r_destruct(f0r_instance_t instance) { delete InstanceOf(instance); }

SUBBURN_FREI0R_EXPORT void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param,
                                               int param_index) {
    if (!instance) return;
    try {
        SetEffectParameter(&InstanceOf(instance)->settings(), param_index, param);
    } catch (...) {  // out of memory for the copy: the parameter keeps its value
    }
}

SUBBURN_FREI0R_EXPORT void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param,
                                               int param_index) {
    if (instance) GetEffectParameter(&InstanceOf(instance)->settings(), param_index, param);
}

SUBBURN_FREI0R_EXPORT void f0r_update(f0r_instance_t instance, double time, const uint32_t* inframe,
                                      uint32_t* outframe) {
    if (!instance) return;
    try {
        InstanceOf(instance)->Update(time, inframe, outframe);
    } catch (...) {  // out of memory: the frame stays as far as it was copied
    }
}
