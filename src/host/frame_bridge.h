#pragma once
// Hands a decoded frame to the plug-in: its own planes, made writable first
// (a decoder may still hold them as a reference for later frames).

extern "C" {
#include <libavutil/frame.h>
}

#include "platform/picture.h"

// The frame's planes and line sizes as the plug-in's picture record, after
// making the frame's buffers its own. HostError when that copy fails.
AVPicture WritablePictureOf(AVFrame* frame);
