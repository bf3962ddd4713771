#pragma once
// The source that reads a codec's packets.

#include <memory>

#include "track/subtitle_source.h"

// Null when no source reads the codec.
std::unique_ptr<SubtitleSource> MakeSubtitleSource(AVCodecID codec);
