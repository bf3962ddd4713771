#pragma once
// A generated clip: a moving test pattern drawn by code and a sine tone,
// encoded with the host's own output code. The demo and the tests use it so
// that they need no video file from anywhere.

#include <string>

#include "host/media/encoder_settings.h"

struct TestPattern {
    int width = 1280;
    int height = 720;
    int framesPerSecond = 25;
    int frames = 200;
    bool withAudio = true;
    EncoderSettings encoder;
};

// Writes the clip to `path` (container from its extension). HostError on
// failure.
void WriteTestPattern(const std::string& path, const TestPattern& pattern);
