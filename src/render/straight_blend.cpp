#include "render/straight_blend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "render/image_blend.h"

namespace {

// One component's samples: where they lie and which bits of their word
// hold them.
struct Component {
    int plane;
    int step;    // bytes from one sample to the next
    int offset;  // bytes to the first sample's word
    int shift;
    int bytes;  // of the word: 1 or 2
    uint32_t max;
    bool bigEndian;
};

// The components of a frame format the blend writes: the colour ones
// (Y'CbCr, R'G'B' or grey) and alpha.
struct Layout {
    Component components[4];
    int colours;  // 1 for grey, 3 otherwise
    int alpha;    // index of the alpha component, -1 without
    int log2Width;
    int log2Height;
    bool subsampled;  // the colour differences serve more than one pixel
};

constexpr int kMinDepth = 8;
constexpr int kMaxWordBits = 16;

bool LayoutOf(AVPixelFormat format, Layout* layout) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    if (!desc || format == AV_PIX_FMT_XYZ12LE || format == AV_PIX_FMT_XYZ12BE) return false;
    constexpr uint64_t kOthers = AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM |
                                 AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BAYER |
                                 AV_PIX_FMT_FLAG_FLOAT;
    if ((desc->flags & kOthers) != 0) return false;
    const int count = desc->nb_components;
    const bool hasAlpha = (desc->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
    const bool rgb = (desc->flags & AV_PIX_FMT_FLAG_RGB) != 0;
    if (count < 1 || count > 4 || (count == 2 && !hasAlpha) || (rgb && count < 3)) return false;
    *layout = Layout{};
    layout->colours = count >= 3 ? 3 : 1;
    layout->alpha = hasAlpha ? count - 1 : -1;
    if (layout->colours == 3 && !rgb) {
        layout->log2Width = desc->log2_chroma_w;
        layout->log2Height = desc->log2_chroma_h;
    }
    layout->subsampled = layout->log2Width != 0 || layout->log2Height != 0;
    const bool bigEndian = (desc->flags & AV_PIX_FMT_FLAG_BE) != 0;
    for (int i = 0; i < count; ++i) {
        const AVComponentDescriptor& comp = desc->comp[i];
        if (comp.depth < kMinDepth || comp.shift + comp.depth > kMaxWordBits) return false;
        Component& c = layout->components[i];
        c.plane = comp.plane;
        c.step = comp.step;
        c.offset = comp.offset;
        c.shift = comp.shift;
        c.bytes = comp.shift + comp.depth <= 8 ? 1 : 2;
        c.max = (1u << comp.depth) - 1;
        c.bigEndian = bigEndian;
        // A sample that fits in one byte of a big-endian word sits in its
        // second byte.
        if (c.bytes == 1 && bigEndian && comp.step >= 2) c.offset += 1;
    }
    return true;
}

inline uint32_t ReadWord(const Component& c, const uint8_t* p) {
    if (c.bytes == 1) return p[0];
    return c.bigEndian ? (uint32_t{p[0]} << 8 | p[1]) : (p[0] | uint32_t{p[1]} << 8);
}

inline int Get(const Component& c, const uint8_t* row, int x) {
    const uint8_t* p = row + static_cast<ptrdiff_t>(x) * c.step + c.offset;
    return static_cast<int>((ReadWord(c, p) >> c.shift) & c.max);
}

inline void Put(const Component& c, uint8_t* row, int x, int value) {
    uint8_t* p = row + static_cast<ptrdiff_t>(x) * c.step + c.offset;
    const uint32_t word = (ReadWord(c, p) & ~(c.max << c.shift)) |
                          (static_cast<uint32_t>(value) << c.shift);
    if (c.bytes == 1) {
        p[0] = static_cast<uint8_t>(word);
    } else if (c.bigEndian) {
        p[0] = static_cast<uint8_t>(word >> 8);
        p[1] = static_cast<uint8_t>(word);
    } else {
        p[0] = static_cast<uint8_t>(word);
        p[1] = static_cast<uint8_t>(word >> 8);
    }
}

// One step of the blend: `old` moved towards `target` by weight / 65536.
inline int Mix(int old, int target, int weight) {
    return old + static_cast<int>((int64_t{target - old} * weight + 32768) >> 16);
}

// The samples an 8-bit R'G'B' colour codes to at the frame's depth, the
// last colour kept: most pixels of an image share a colour.
class SampleCoder {
  public:
    SampleCoder(const ColourCoding& coding, uint32_t max) : coding_(coding), max_(max) {}

    const int* Code(RgbColour colour) {
        if (coded_ && colour.red == last_.red && colour.green == last_.green &&
            colour.blue == last_.blue) {
            return samples_;
        }
        last_ = colour;
        coded_ = true;
        const double r = colour.red / 255.0, g = colour.green / 255.0, b = colour.blue / 255.0;
        if (coding_.rgb) {
            samples_[0] = Scaled(r * max_);
            samples_[1] = Scaled(g * max_);
            samples_[2] = Scaled(b * max_);
            return samples_;
        }
        const Ypbpr c = ToYpbpr(coding_.matrix, r, g, b);
        // Studio range scales 8-bit steps by the depth's power of two.
        const double unit = (max_ + 1) / 256.0;
        const double luma = coding_.fullRange ? max_ : 219 * unit;
        const double chroma = coding_.fullRange ? max_ : 224 * unit;
        const double middle = (max_ + 1) / 2.0;
        samples_[0] = Scaled((coding_.fullRange ? 0 : 16 * unit) + luma * c.y);
        samples_[1] = Scaled(middle + chroma * c.pb);
        samples_[2] = Scaled(middle + chroma * c.pr);
        return samples_;
    }

  private:
    int Scaled(double value) const {
        return static_cast<int>(std::lround(std::clamp(value, 0.0, static_cast<double>(max_))));
    }

    ColourCoding coding_;
    uint32_t max_;
    RgbColour last_{};
    bool coded_ = false;
    int samples_[3] = {0, 0, 0};
};

// a x b / 255 rounded, for a and b in 0..255.
inline int Scale255(int a, int b) {
    const int product = a * b + 128;
    return (product + (product >> 8)) >> 8;
}

// Weights out of 65536 for percentages.
int PercentWeight(int percent) { return (percent * 65536 + 50) / 100; }
// And for 0..255, exactly 65536 at 255.
int ByteWeight(int value) { return value * 257 + (value >> 7); }

// The colour difference samples of covered pixels, before their mean, for
// frames with subsampled chroma: a window of the frame's pixels aligned to
// the chroma grid.
struct ChromaWindow {
    int32_t firstColumn;
    int32_t firstRow;
    int32_t columns;
    int32_t* samples;  // two per pixel
    int32_t* At(int x, int y) const {
        return samples + 2 * (static_cast<ptrdiff_t>(y - firstRow) * columns + (x - firstColumn));
    }
};

// Blends the images of one group into the frame.
class Blender {
  public:
    Blender(const StraightTarget& target, const Layout& layout)
        : target_(target),
          layout_(layout),
          coder_(target.coding, layout.components[0].max) {}

    void Blend(const SubtitleImage* images, size_t count) {
        const FrameArea area = AreaOfImages(images, count, target_.width, target_.height);
        if (area.Empty()) return;
        area_ = AlignedToChroma(area);
        for (int y = area_.firstRow; y <= area_.lastRow; ++y) {
            std::memset(target_.mask + static_cast<ptrdiff_t>(y) * target_.width +
                            area_.firstColumn,
                        0, static_cast<size_t>(area_.lastColumn - area_.firstColumn + 1));
        }
        if (layout_.subsampled) {
            const int columns = area_.lastColumn - area_.firstColumn + 1;
            const size_t size = 2 * static_cast<size_t>(columns) *
                                static_cast<size_t>(area_.lastRow - area_.firstRow + 1);
            if (target_.pixelChroma->size() < size) target_.pixelChroma->resize(size);
            chroma_ = ChromaWindow{area_.firstColumn, area_.firstRow, columns,
                                   target_.pixelChroma->data()};
        }
        for (size_t i = 0; i < count; ++i) BlendImage(images[i]);
        if (layout_.subsampled) WriteChromaMeans();
    }

  private:
    // The area widened to whole chroma samples, inside the frame.
    FrameArea AlignedToChroma(const FrameArea& area) const {
        const int w = (1 << layout_.log2Width) - 1, h = (1 << layout_.log2Height) - 1;
        return FrameArea{area.firstRow & ~h, std::min(area.lastRow | h, target_.height - 1),
                         area.firstColumn & ~w, std::min(area.lastColumn | w, target_.width - 1)};
    }

    uint8_t* PlaneRow(int plane, int row) const {
        return target_.frame->data[plane] +
               static_cast<ptrdiff_t>(row) * target_.frame->linesize[plane];
    }

    // The rows of each component's samples that hold frame row y.
    void SetRows(int y) {
        const int count = layout_.alpha >= 0 ? layout_.alpha + 1 : layout_.colours;
        for (int i = 0; i < count; ++i) {
            const bool chroma = (i == 1 || i == 2) && i < layout_.colours;
            rows_[i] = PlaneRow(layout_.components[i].plane,
                                chroma ? y >> layout_.log2Height : y);
        }
    }

    // Blends the pixel at column x of the current row, frame row y, towards
    // the colour by weight / 65536.
    void BlendPixel(int x, int y, RgbColour colour, int weight) {
        const int* samples = coder_.Code(colour);
        const Component* c = layout_.components;
        Put(c[0], rows_[0], x, Mix(Get(c[0], rows_[0], x), samples[0], weight));
        if (layout_.colours == 3) {
            if (layout_.subsampled) {
                BlendChroma(x, y, samples, weight);
            } else {
                for (int i = 1; i < 3; ++i) {
                    Put(c[i], rows_[i], x, Mix(Get(c[i], rows_[i], x), samples[i], weight));
                }
            }
        }
        if (layout_.alpha >= 0) {
            const Component& a = c[layout_.alpha];
            Put(a, rows_[layout_.alpha], x,
                Mix(Get(a, rows_[layout_.alpha], x), static_cast<int>(a.max), weight));
        }
        target_.mask[static_cast<ptrdiff_t>(y) * target_.width + x] = 1;
    }

    // A covered pixel's own colour difference samples: the frame's at first,
    // then blended as its luma is.
    void BlendChroma(int x, int y, const int* samples, int weight) {
        int32_t* own = chroma_.At(x, y);
        if (!target_.mask[static_cast<ptrdiff_t>(y) * target_.width + x]) {
            const int cx = x >> layout_.log2Width;
            own[0] = Get(layout_.components[1], rows_[1], cx);
            own[1] = Get(layout_.components[2], rows_[2], cx);
        }
        own[0] = Mix(own[0], samples[1], weight);
        own[1] = Mix(own[1], samples[2], weight);
    }

    void BlendImage(const SubtitleImage& image) {
        const FrameArea shown = AreaOfImages(&image, 1, target_.width, target_.height);
        if (shown.Empty()) return;
        if (image.kind != SubtitleImageKind::kPremultipliedRgba && image.opacity <= 0) return;
        const int firstColumn = shown.firstColumn - image.x;
        const int endColumn = shown.lastColumn + 1 - image.x;
        for (int y = shown.firstRow; y <= shown.lastRow; ++y) {
            SetRows(y);
            const uint8_t* source = image.pixels + static_cast<ptrdiff_t>(y - image.y) * image.stride;
            switch (image.kind) {
                case SubtitleImageKind::kAlphaMask:
                    MaskRow(image, source, y, firstColumn, endColumn);
                    break;
                case SubtitleImageKind::kPremultipliedRgba:
                    PremultipliedRow(image, source, y, firstColumn, endColumn);
                    break;
                case SubtitleImageKind::kCoverageCanvas:
                    CanvasRow(image, source, y, firstColumn, endColumn);
                    break;
            }
        }
    }

    void MaskRow(const SubtitleImage& image, const uint8_t* coverage, int y, int first, int end) {
        const int opacity = std::min(image.opacity, 255);
        for (int column = first; column < end; ++column) {
            if (column + 8 <= end) {
                uint64_t word;
                std::memcpy(&word, coverage + column, sizeof(word));
                if (word == 0) {
                    column += 7;
                    continue;
                }
            }
            if (coverage[column] == 0) continue;
            const int weight = ByteWeight(Scale255(coverage[column], opacity));
            if (weight != 0) BlendPixel(image.x + column, y, image.colour, weight);
        }
    }

    void PremultipliedRow(const SubtitleImage& image, const uint8_t* rgba, int y, int first,
                          int end) {
        for (int column = first; column < end; ++column) {
            const uint8_t* p = rgba + static_cast<ptrdiff_t>(column) * 4;
            const int alpha = p[3];
            if (alpha == 0) continue;
            // The straight colour behind the premultiplied one.
            auto straight = [alpha](int value) {
                return static_cast<uint8_t>(std::min((value * 255 + alpha / 2) / alpha, 255));
            };
            BlendPixel(image.x + column, y, RgbColour{straight(p[0]), straight(p[1]), straight(p[2])},
                       ByteWeight(alpha));
        }
    }

    void CanvasRow(const SubtitleImage& image, const uint8_t* canvas, int y, int first, int end) {
        const int opacity = std::min(image.opacity, 100);
        for (int column = first; column < end; ++column) {
            const uint8_t* p = canvas + static_cast<ptrdiff_t>(column) * 4;
            if (column + 8 <= end) {
                uint64_t words[4];
                std::memcpy(words, p, sizeof(words));
                if ((words[0] | words[1] | words[2] | words[3]) == 0) {
                    column += 7;
                    continue;
                }
            }
            // A black canvas pixel is an empty one.
            if ((p[0] | p[1] | p[2]) == 0) continue;
            const int cover = p[3] * opacity / 100;
            if (cover == 0) continue;
            BlendPixel(image.x + column, y, RgbColour{p[2], p[1], p[0]}, PercentWeight(cover));
        }
    }

    // Each chroma sample with a covered pixel: the mean of its pixels'
    // colour difference samples, the frame's own for uncovered ones.
    void WriteChromaMeans() {
        const int stepX = 1 << layout_.log2Width, stepY = 1 << layout_.log2Height;
        const Component& cb = layout_.components[1];
        const Component& cr = layout_.components[2];
        for (int y0 = area_.firstRow; y0 <= area_.lastRow; y0 += stepY) {
            const int y1 = std::min(y0 + stepY, target_.height);
            uint8_t* cbRow = PlaneRow(cb.plane, y0 >> layout_.log2Height);
            uint8_t* crRow = PlaneRow(cr.plane, y0 >> layout_.log2Height);
            for (int x0 = area_.firstColumn; x0 <= area_.lastColumn; x0 += stepX) {
                const int x1 = std::min(x0 + stepX, target_.width);
                const int cx = x0 >> layout_.log2Width;
                int64_t sums[2] = {0, 0};
                int covered = 0, pixels = 0;
                const int frameCb = Get(cb, cbRow, cx), frameCr = Get(cr, crRow, cx);
                for (int y = y0; y < y1; ++y) {
                    const uint8_t* mask = target_.mask + static_cast<ptrdiff_t>(y) * target_.width;
                    for (int x = x0; x < x1; ++x, ++pixels) {
                        if (!mask[x]) {
                            sums[0] += frameCb;
                            sums[1] += frameCr;
                            continue;
                        }
                        const int32_t* own = chroma_.At(x, y);
                        sums[0] += own[0];
                        sums[1] += own[1];
                        ++covered;
                    }
                }
                if (covered == 0) continue;
                Put(cb, cbRow, cx, static_cast<int>((sums[0] + pixels / 2) / pixels));
                Put(cr, crRow, cx, static_cast<int>((sums[1] + pixels / 2) / pixels));
            }
        }
    }

    const StraightTarget& target_;
    const Layout& layout_;
    SampleCoder coder_;
    FrameArea area_{};
    ChromaWindow chroma_{};
    uint8_t* rows_[4] = {nullptr, nullptr, nullptr, nullptr};
};

}  // namespace

bool BlendsStraight(AVPixelFormat format) {
    Layout layout;
    return LayoutOf(format, &layout);
}

void BlendStraight(const StraightTarget& target, const SubtitleImage* images, size_t count) {
    Layout layout;
    if (!LayoutOf(target.format, &layout) || !target.mask || !target.pixelChroma) return;
    for (int plane = 0; plane < 4; ++plane) {
        for (const Component& c : layout.components) {
            if (c.max != 0 && c.plane == plane && !target.frame->data[plane]) return;
        }
    }
    Blender(target, layout).Blend(images, count);
}
