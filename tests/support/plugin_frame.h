#pragma once
// Driving the built plug-in as a C host does: the library loaded once with
// dlopen, and host frames with a smooth pattern in any pixel format.

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "host/pipeline/plugin_library.h"
#include "platform/picture.h"
#include "support/test_paths.h"

inline const PluginLibrary& LoadedPlugin() {
    static PluginLibrary library;
    static std::once_flag once;
    std::call_once(once, [] {
        std::string error;
        if (!library.Open(testpaths::PluginPath(), &error)) {
            ADD_FAILURE() << testpaths::PluginPath() << ": " << error;
        }
    });
    return library;
}

// A packed picture whose rows change slowly, so that chroma subsampling
// loses little. Padded as decoders pad their buffers: the converters may
// read a little past a plane's end.
class HostFrame {
  public:
    HostFrame(AVPixelFormat format, int width, int height) {
        const int size = avpicture_get_size(format, width, height);
        if (size <= 0) return;
        buffer_.assign(static_cast<size_t>(size) + kPicturePadding, 0);
        size_ = static_cast<size_t>(size);
        if (avpicture_fill(&picture_, buffer_.data(), format, width, height) < 0) return;
        for (size_t i = 0; i < size_; ++i) buffer_[i] = 80 + (i / picture_.linesize[0]) % 64;
    }
    bool ok() const { return size_ > 0 && picture_.data[0]; }
    AVPicture* get() { return &picture_; }
    std::vector<uint8_t> Bytes() const {
        return std::vector<uint8_t>(buffer_.begin(), buffer_.begin() + size_);
    }

  private:
    std::vector<uint8_t> buffer_;
    size_t size_ = 0;
    AVPicture picture_{};
};
