#pragma once
// FFmpeg's log, as the host's own messages: each line once, whole, as
// "subburn: COMPONENT: text" (the codec or format that speaks), never
// libavutil's raw "[h264 @ 0x...]" lines; at most as detailed as the log
// level (errors by default, warnings with --verbose). It also counts the
// errors video decoders report, which mark frames decoded with damage that
// the frame itself may not show (frame threads drop its error flags).

#include <cstdint>

// Sends FFmpeg's log (libavutil is shared with the plug-in, so its lines
// too) through the host's messages; once per process.
void RouteFfmpegLog();

// Errors logged by video decoders so far, at any log level.
uint64_t VideoDecoderErrors();
