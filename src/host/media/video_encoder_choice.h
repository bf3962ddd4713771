#pragma once
// How the output's video is encoded: the encoder, its pixel format, size
// and colour tags, its quality and preset, and the HDR levels the container
// carries. The muxing is OutputVideo's.

#include <string>
#include <vector>

#include "host/media/encoder_settings.h"
#include "host/media/ffmpeg_handles.h"
#include "host/media/video_format.h"

// The encoder `settings` name; unnamed, HEVC Main10 with libx265 for HDR
// video where the container takes HEVC (with a note for the user in
// `hdrNote`), else H.264 wherever the container takes it, else the
// container's own codec. UsageError for an unknown name, HostError when
// this FFmpeg has no such encoder.
const AVCodec* ChooseVideoEncoder(const AVOutputFormat* format, const VideoFormat& source,
                                  const EncoderSettings& settings, std::string* hdrNote);

// Sets up `c` for frames like `source`: the pixel format (delivery codecs
// get 8-bit 4:2:0, HDR 10 bits, unless --pix-fmt names one), a size in
// whole chroma samples, the source's time base, rate and colour tags, the
// quality, the preset and the encoder's own options. `globalHeader` when
// the container keeps parameter sets out of the packets. Adds a note for
// each change the user may want to know of; UsageError for a setting the
// encoder does not take.
void ConfigureEncoder(AVCodecContext* c, const AVCodec* codec, const VideoFormat& source,
                      const EncoderSettings& settings, bool globalHeader,
                      std::vector<std::string>* notes);

// The source's mastering display and content light levels as the stream's
// side data, which the muxers write into the container.
void AddHdrLevels(AVStream* stream, const VideoFormat& source);
