#pragma once
// A whole burn: decode the input's video, run every frame through the
// plug-in chain, encode it, copy the audio, and write the output into a
// temporary output that the caller commits once everything succeeded.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/media/burnt_track.h"
#include "host/media/encoder_settings.h"
#include "host/media/input_video.h"
#include "host/media/span_filter.h"
#include "host/pipeline/plugin_chain.h"
#include "host/run/temporary_output.h"
#include "host/smart/smart_splice.h"

struct BurnSettings {
    std::string output;  // as the user named it, for the container and messages
    EncoderSettings encoder;
    bool showProgress = true;
    bool keepAudio = true;
    TimeSpan span;  // the whole input unless a segment is asked for
    // Decoding, the plug-in and encoding on threads of their own; false runs
    // them one after another on the calling thread, with the first chain.
    bool overlapStages = true;
    // A smart burn: the groups of pictures the splice copies go to the
    // output as they are, the others are burnt and encoded as it says.
    const SmartSplice* splice = nullptr;
    // The input's subtitle track that is burnt, left out of the output
    // unless kept.
    BurntTrack burnt;
    // Where information goes that changes nothing the user gave (the
    // default encoder for HDR video); unset, it goes where notes go.
    std::function<void(const std::string&)> inform;
};

struct BurnResult {
    int64_t frames = 0;
    int64_t mediaUs = 0;            // from the first frame's start to the last one's end
    bool stoppedAtSpanEnd = false;  // a segment: the rest of the input was not read
    double seconds = 0;
    std::string encoder;             // the video encoder used
    std::vector<std::string> notes;  // what the host changed: encoding, audio, size
    // The input's audio and subtitle streams and chapters copied into the
    // output, and those left out ("subtitle #2 (subrip, eng)", "4 chapters").
    std::vector<std::string> keptStreams;
    std::vector<std::string> droppedStreams;
    size_t copiedGops = 0;  // of a smart burn
    size_t reencodedGops = 0;
    double reencodedShare = 0;  // of the frames, 0 to 1
    double encodeSeconds = 0;   // of `seconds`, those in which a run encoded
};

// `chains` are alike (configured with the same arguments). Overlapped, each
// runs on its own thread and takes the next frame waiting, so that several
// share the plug-in's work on interleaved frames. The output is written to
// `target` (made for settings.output), which is left uncommitted. HostError
// on failure; a Ctrl-C shows as a HostError too, with CancelRequested() true.
BurnResult BurnVideo(InputVideo& input, const std::vector<PluginChain*>& chains,
                     const BurnSettings& settings, const TemporaryOutput& target,
                     const std::function<void(const std::string&)>& note);
