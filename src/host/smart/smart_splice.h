#pragma once
// Everything a smart burn decides before it writes: the input's groups of
// pictures, which of them are encoded again, and how.

#include <memory>
#include <string>
#include <vector>

#include "host/media/encoder_settings.h"
#include "host/media/input_video.h"
#include "host/smart/gop_index.h"
#include "host/smart/run_encoder.h"
#include "host/smart/smart_plan.h"
#include "host/subtitles/visible_times.h"

struct SmartSplice {
    GopIndex index;
    SmartPlan plan;
    RunEncoding encoding;
    std::vector<std::string> notes;  // how the input's groups shape the runs
    double scanSeconds = 0;          // to read and plan it

    // The splice of `input` into `output` (its container from the name or
    // `settings.container`) for frames drawn at `visible`, of the frames in
    // `span`; null with the reason in `why` when the input does not
    // qualify, or when so much would be encoded again that a full burn is
    // as fast.
    static std::unique_ptr<SmartSplice> For(const InputVideo& input, const std::string& output,
                                            const VisibleTimes& visible,
                                            const EncoderSettings& settings, const TimeSpan& span,
                                            std::string* why);
};
