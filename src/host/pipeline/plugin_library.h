#pragma once
// Loads a frame-hook plug-in with dlopen and resolves its three functions.

#include <cstdint>
#include <string>

#include "platform/picture.h"

class PluginLibrary {
  public:
    using ConfigureFn = int (*)(void**, int, char**);
    using ProcessFn = void (*)(void*, AVPicture*, int, int, int, int64_t);
    using ReleaseFn = void (*)(void*);

    PluginLibrary() = default;
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // Opens the library at `path` and resolves Configure, Process and
    // Release. RTLD_LOCAL keeps its symbols from libraries loaded later; it
    // does not copy its globals: opening the same file twice gives the same
    // library and the same option values. On failure returns false and
    // `error` says why.
    bool Open(const std::string& path, std::string* error);

    ConfigureFn configure = nullptr;
    ProcessFn process = nullptr;
    ReleaseFn release = nullptr;

  private:
    void* handle_ = nullptr;
};

// One configured plug-in instance: Configure on Start, Release on
// destruction.
class PluginInstance {
  public:
    explicit PluginInstance(const PluginLibrary& library) : library_(library) {}
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    // argv[0] is the plug-in's name, as a frame-hook host passes it.
    int Start(int argc, char** argv);
    void Process(AVPicture* picture, int pixelFormat, int width, int height, int64_t pts);
    void* context() const { return context_; }

  private:
    const PluginLibrary& library_;
    void* context_ = nullptr;
    bool started_ = false;
};
