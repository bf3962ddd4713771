/*
 * Loads a plug-in's shared library and forwards calls to its three functions. An instance holds
 * the context that Configure fills in and hands it to Process and Release; it refers to the
 * library, which must stay open for as long as the instance lives.
 */
#include "host/pipeline/plugin_library.h"

#include <dlfcn.h>

PluginLibrary::~PluginLibrary() {
    if (handle_) dlclose(handle_);
}

bool PluginLibrary::Open(const std::string& path, std::string* error) {
    // dlopen searches the library path for a bare name; "./" keeps a
    // relative path relative to the working directory.
    std::string name = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW makes an unresolved function fail here, not in the middle of a burn.
    handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        *error = dlerror();
        return false;
    }
    configure = reinterpret_cast<ConfigureFn>(dlsym(handle_, "Configure"));
    process = reinterpret_cast<ProcessFn>(dlsym(handle_, "Process"));
    release = reinterpret_cast<ReleaseFn>(dlsym(handle_, "Release"));
    if (!configure || !process || !release) {
        *error = "does not export Configure, Process and Release";
        dlclose(handle_);
        // Cleared so that the destructor does not close the library a second time.
        handle_ = nullptr;
        configure = nullptr;
        process = nullptr;
        release = nullptr;
        return false;
    }
    return true;
}

PluginInstance::~PluginInstance() {
    // An instance that was never started has nothing to release.
    if (started_) library_.release(context_);
}

int PluginInstance::Start(int argc, char** argv) {
    int rc = library_.configure(&context_, argc, argv);
    started_ = true;
    return rc;
}

void PluginInstance::Process(AVPicture* picture, int pixelFormat, int width, int height,
                             int64_t pts) {
    library_.process(context_, picture, pixelFormat, width, height, pts);
}
