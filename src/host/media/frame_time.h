#pragma once
// The time a decoded frame carries from its source.

#include <cstdint>

extern "C" {
#include <libavutil/frame.h>
}

// The frame's own pts, which the decoder reorders with the frame; the
// decoder's best-effort guess only when the source gave none. After a run of
// damaged frames (a lost keyframe) the guess turns to the decoding times,
// which would put every later frame one reorder step off its time.
inline int64_t SourceTime(const AVFrame& frame) {
    return frame.pts != AV_NOPTS_VALUE ? frame.pts : frame.best_effort_timestamp;
}
