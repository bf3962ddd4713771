#pragma once
// What the encoder needs to know of the pictures it gets and what it keeps
// from the source: size, pixel format, timing, aspect ratio and colour.

extern "C" {
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

struct VideoFormat {
    int width = 0;
    int height = 0;
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
    AVRational timeBase{1, 25};   // of the frames' pts
    AVRational frameRate{25, 1};  // nominal; {0, 1} when unknown
    AVRational sampleAspectRatio{0, 1};
    AVColorRange colorRange = AVCOL_RANGE_UNSPECIFIED;
    AVColorPrimaries colorPrimaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic colorTransfer = AVCOL_TRC_UNSPECIFIED;
    AVColorSpace colorSpace = AVCOL_SPC_UNSPECIFIED;
    AVChromaLocation chromaLocation = AVCHROMA_LOC_UNSPECIFIED;
    // HDR video's mastering display and content light levels, as the
    // container carries them; has_* false (levels 0) when it does not.
    AVMasteringDisplayMetadata masteringDisplay{};
    AVContentLightMetadata contentLight{};
};
