#pragma once
// Converts frames between pixel formats and sizes with libswscale, telling
// it the colour matrix and range of both sides: its own defaults (BT.601,
// limited range) would shift the colours of anything else.

#include "host/media/ffmpeg_handles.h"

// The colour matrix and range of YUV samples: what turns them into RGB.
struct FrameColours {
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
};

// Whether a pixel format holds RGB (or palette) samples rather than YUV or grey.
bool IsRgbFormat(int format);

// The matrix a player assumes for YUV pictures of this height that carry
// none: BT.709 for HD, BT.601 below.
AVColorSpace GuessedMatrix(int height);

// What `frame` says of its colours, with what a player assumes where it says
// nothing: the guessed matrix, limited range for YUV and full range for RGB
// and full-range (J) formats.
FrameColours ColoursOf(const AVFrame* frame);

class FrameConverter {
  public:
    explicit FrameConverter(int flags = SWS_BICUBIC) : flags_(flags) {}

    // Scales the top-left `width` x `height` of `source` into `target`, or
    // into its rectangle at (`x`, `y`) of `targetWidth` x `targetHeight` when
    // given; `target` has its format, size and colour tags set and its
    // buffers allocated and writable. HostError when no conversion exists.
    void Convert(const AVFrame* source, int width, int height, AVFrame* target);
    void ConvertInto(const AVFrame* source, int width, int height, AVFrame* target, int x, int y,
                     int targetWidth, int targetHeight);

  private:
    struct Key {
        int sourceFormat, width, height, targetFormat, targetWidth, targetHeight;
        int sourceMatrix, sourceRange, targetMatrix, targetRange;
        bool operator==(const Key& other) const;
    };

    int flags_;
    Key key_{};
    SwsPtr context_;
};
