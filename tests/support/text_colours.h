#pragma once
// Frames for measuring the colours the plain look leaves in the pixels its
// text covers whole: a mid-grey frame in any format, the standards' coding
// of an R'G'B' colour, and the share of those pixels that carry it.

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/common.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include "platform/picture.h"
#include "render/render_state.h"

namespace textcolours {

// The plug-in options of a magenta cue with a 3-pixel blue outline at the
// bottom of a width x height frame, in a font `points` high.
inline std::vector<std::string> MagentaCueOptions(int width, int height, int points) {
    std::ostringstream line;
    line << "-width " << width << " -height " << height << " -fy " << height - 6 << " -fh "
         << points << " -lwidth 3 -fr 255 -fg 0 -fb 255 -lr 0 -lg 0 -lb 255";
    std::vector<std::string> options;
    std::istringstream words(line.str());
    for (std::string word; words >> word;) options.push_back(word);
    return options;
}
constexpr uint8_t kMagenta[3] = {255, 0, 255};
constexpr uint8_t kBlue[3] = {0, 0, 255};

// A frame of `format` whose every sample is mid-scale.
class MidFrame {
  public:
    MidFrame(AVPixelFormat format, int width, int height) : desc_(av_pix_fmt_desc_get(format)) {
        bytes_.resize(static_cast<size_t>(av_image_get_buffer_size(format, width, height, 1)) + 64);
        av_image_fill_arrays(picture_.data, picture_.linesize, bytes_.data(), format, width, height,
                             1);
        for (int c = 0; c < desc_->nb_components; ++c) {
            const bool chroma = !(desc_->flags & AV_PIX_FMT_FLAG_RGB) && (c == 1 || c == 2);
            const int w = chroma ? AV_CEIL_RSHIFT(width, desc_->log2_chroma_w) : width;
            const int h = chroma ? AV_CEIL_RSHIFT(height, desc_->log2_chroma_h) : height;
            const std::vector<uint16_t> row(w,
                                            static_cast<uint16_t>(1 << (desc_->comp[c].depth - 1)));
            for (int y = 0; y < h; ++y) {
                av_write_image_line2(row.data(), picture_.data, picture_.linesize, desc_, 0, y, c,
                                     w, 2);
            }
        }
    }
    AVPicture* get() { return &picture_; }
    int Depth() const { return desc_->comp[0].depth; }
    // Sample x, y of component c, in the component's own sample grid.
    int Sample(int c, int x, int y) const {
        uint16_t value = 0;
        const uint8_t* data[4] = {picture_.data[0], picture_.data[1], picture_.data[2],
                                  picture_.data[3]};
        av_read_image_line2(&value, data, picture_.linesize, desc_, x, y, c, 1, 0, 2);
        return value;
    }

  private:
    const AVPixFmtDescriptor* desc_;
    std::vector<uint8_t> bytes_;
    AVPicture picture_{};
};

struct Coding {
    double kr, kb;  // 0 for R'G'B' frames
    bool full;
};
constexpr Coding kBt601{0.299, 0.114, false};
constexpr Coding kBt709{0.2126, 0.0722, false};
constexpr Coding kBt709Full{0.2126, 0.0722, true};
constexpr Coding kRgb{0, 0, false};

// The samples of an 8-bit R'G'B' colour in `coding` at `depth` bits, as the
// standards give them (components in the format's order).
inline std::vector<double> Coded(const uint8_t rgb[3], const Coding& coding, int depth) {
    const double r = rgb[0] / 255.0, g = rgb[1] / 255.0, b = rgb[2] / 255.0;
    const double max = (1 << depth) - 1;
    if (coding.kr == 0) return {r * max, g * max, b * max};
    const double y = coding.kr * r + (1 - coding.kr - coding.kb) * g + coding.kb * b;
    const double pb = (b - y) / (2 * (1 - coding.kb)), pr = (r - y) / (2 * (1 - coding.kr));
    const double unit = (1 << depth) / 256.0;
    const double middle = 1 << (depth - 1);
    if (coding.full) return {y * max, middle + pb * max, middle + pr * max};
    return {(16 + 219 * y) * unit, (128 + 224 * pb) * unit, (128 + 224 * pr) * unit};
}

// Of the pixels whose canvas pixel is `text` or `outline` at full coverage
// (a 4:4:4 or R'G'B' frame), how many there are and how many carry that
// colour's coding within `tolerance` in every component.
struct Share {
    int whole = 0;
    int within = 0;
    double Fraction() const { return whole > 0 ? static_cast<double>(within) / whole : 0; }
};
inline Share WholePixelsWithin(const RenderState& state, const MidFrame& frame,
                               const uint8_t text[3], const uint8_t outline[3],
                               const Coding& coding, int tolerance) {
    Share share;
    const int width = state.canvasWidth, height = state.canvasHeight;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = state.canvas + static_cast<size_t>(height - 1 - y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = row + 4 * x;
            const bool isText = p[2] == text[0] && p[1] == text[1] && p[0] == text[2];
            const bool isOutline = p[2] == outline[0] && p[1] == outline[1] && p[0] == outline[2];
            if (p[3] != 100 || !(isText || isOutline)) continue;
            ++share.whole;
            const std::vector<double> expected =
                Coded(isText ? text : outline, coding, frame.Depth());
            bool near = true;
            for (int c = 0; c < 3; ++c) {
                near = near && std::fabs(frame.Sample(c, x, y) - expected[c]) <= tolerance;
            }
            share.within += near;
        }
    }
    return share;
}

}  // namespace textcolours
