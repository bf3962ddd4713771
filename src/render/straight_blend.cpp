#include "render/straight_blend.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

// Samples of any word layout.
struct WordSamples {
    using Product = int64_t;
    static int Get(const Component& c, const uint8_t* row, int x) {
        const uint8_t* p = row + static_cast<ptrdiff_t>(x) * c.step + c.offset;
        return static_cast<int>((ReadWord(c, p) >> c.shift) & c.max);
    }
    static void Put(const Component& c, uint8_t* row, int x, int value);
};

// Samples that are whole bytes, the common case, read and written as such.
struct ByteSamples {
    using Product = int32_t;
    static int Get(const Component& c, const uint8_t* row, int x) {
        return row[static_cast<ptrdiff_t>(x) * c.step + c.offset];
    }
    static void Put(const Component& c, uint8_t* row, int x, int value) {
        row[static_cast<ptrdiff_t>(x) * c.step + c.offset] = static_cast<uint8_t>(value);
    }
};

// Planar byte samples, one after the other: the most common case of all.
struct PlanarBytes {
    using Product = int32_t;
    static int Get(const Component&, const uint8_t* row, int x) { return row[x]; }
    static void Put(const Component&, uint8_t* row, int x, int value) {
        row[x] = static_cast<uint8_t>(value);
    }
};

bool AllBytes(const Layout& layout) {
    for (const Component& c : layout.components) {
        if (c.max != 0 && (c.bytes != 1 || c.shift != 0 || c.max != 0xFF)) return false;
    }
    return true;
}

bool AllPlanarBytes(const Layout& layout) {
    for (const Component& c : layout.components) {
        if (c.max != 0 && (c.step != 1 || c.offset != 0)) return false;
    }
    return AllBytes(layout);
}

void WordSamples::Put(const Component& c, uint8_t* row, int x, int value) {
    uint8_t* p = row + static_cast<ptrdiff_t>(x) * c.step + c.offset;
    const uint32_t word =
        (ReadWord(c, p) & ~(c.max << c.shift)) | (static_cast<uint32_t>(value) << c.shift);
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
// Samples of up to 15 bits keep the product inside 32 bits.
template <typename Product>
inline int Mix(int old, int target, int weight) {
    // Whole weights, most of the pixels of text, take the target at once.
    if (weight == 65536) return target;
    return old + static_cast<int>((Product{target - old} * weight + 32768) >> 16);
}

// The samples an 8-bit R'G'B' colour codes to at the frame's depth, as an
// affine map in fixed point (16 fractional bits).
class SampleCoder {
  public:
    SampleCoder(const ColourCoding& coding, uint32_t max) : max_(static_cast<int64_t>(max)) {
        const double m = static_cast<double>(max);
        // Each row: the sample per unit of red, green and blue, and its offset.
        double rows[3][4] = {{m, 0, 0, 0}, {0, m, 0, 0}, {0, 0, m, 0}};
        if (!coding.rgb) {
            const Ypbpr red = ToYpbpr(coding.matrix, 1, 0, 0);
            const Ypbpr green = ToYpbpr(coding.matrix, 0, 1, 0);
            const Ypbpr blue = ToYpbpr(coding.matrix, 0, 0, 1);
            // Studio range scales 8-bit steps by the depth's power of two.
            const double unit = (m + 1) / 256.0;
            const double luma = coding.fullRange ? m : 219 * unit;
            const double chroma = coding.fullRange ? m : 224 * unit;
            const double middle = (m + 1) / 2.0;
            const double lumaRow[4] = {luma * red.y, luma * green.y, luma * blue.y,
                                       coding.fullRange ? 0 : 16 * unit};
            const double cbRow[4] = {chroma * red.pb, chroma * green.pb, chroma * blue.pb, middle};
            const double crRow[4] = {chroma * red.pr, chroma * green.pr, chroma * blue.pr, middle};
            std::copy(lumaRow, lumaRow + 4, rows[0]);
            std::copy(cbRow, cbRow + 4, rows[1]);
            std::copy(crRow, crRow + 4, rows[2]);
        }
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                coefficients_[i][j] = std::llround(rows[i][j] / 255.0 * 65536.0);
            }
            coefficients_[i][3] = std::llround(rows[i][3] * 65536.0) + 32768;
        }
    }

    const int* Code(RgbColour colour) {
        // Text and its outline are two colours, and their edges a few
        // mixes of them: a small table of the colours met keeps them all.
        const uint32_t key =
            (uint32_t{colour.red} | uint32_t{colour.green} << 8 | uint32_t{colour.blue} << 16) + 1;
        Entry& entry = entries_[(key * 2654435761u) >> (32 - kEntryBits)];
        if (entry.key == key) return entry.samples;
        entry.key = key;
        for (int i = 0; i < 3; ++i) {
            const int64_t* c = coefficients_[i];
            const int64_t value =
                (c[0] * colour.red + c[1] * colour.green + c[2] * colour.blue + c[3]) >> 16;
            entry.samples[i] = static_cast<int>(std::clamp<int64_t>(value, 0, max_));
        }
        return entry.samples;
    }

  private:
    static constexpr int kEntryBits = 6;
    struct Entry {
        uint32_t key = 0;  // the colour plus one; 0: empty
        int samples[3] = {0, 0, 0};
    };
    int64_t coefficients_[3][4];
    int64_t max_;
    Entry entries_[1 << kEntryBits];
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

// The colour difference samples of the covered pixels of one chroma row
// (from frame row firstRow), before their mean, for frames with subsampled
// chroma.
struct ChromaWindow {
    int32_t firstColumn;
    int32_t firstRow;
    int32_t columns;
    int32_t* samples;  // two per pixel
    int32_t* At(int x, int y) const {
        return samples + 2 * (static_cast<ptrdiff_t>(y - firstRow) * columns + (x - firstColumn));
    }
};

// Where the blend of one frame row writes, copied out for the loops over
// its pixels: the frame's bytes they write cannot then be taken to change it.
struct RowTarget {
    uint8_t* samples[4];  // each component's sample row that holds the frame row
    Component components[4];
    uint8_t* mask;    // the frame row's
    int32_t* chroma;  // the pixels' own colour difference samples, two per column
    int colours;
    int alpha;
    int log2Width;
    bool subsampled;
};

// Blends pixel x of the row towards `samples` by weight / 65536, and marks
// it covered. A subsampled pixel's own colour difference samples start as
// the frame's, then blend as its luma does.
template <typename Samples>
__attribute__((always_inline)) inline void BlendSamples(const RowTarget& row, int x,
                                                        const int* samples, int weight) {
    using Product = typename Samples::Product;
    const Component* c = row.components;
    uint8_t* const* rows = row.samples;
    Samples::Put(c[0], rows[0], x,
                 Mix<Product>(Samples::Get(c[0], rows[0], x), samples[0], weight));
    if (row.colours == 3) {
        if (row.subsampled) {
            int32_t* own = row.chroma + 2 * static_cast<ptrdiff_t>(x);
            if (!row.mask[x]) {
                const int cx = x >> row.log2Width;
                own[0] = Samples::Get(c[1], rows[1], cx);
                own[1] = Samples::Get(c[2], rows[2], cx);
            }
            own[0] = Mix<Product>(own[0], samples[1], weight);
            own[1] = Mix<Product>(own[1], samples[2], weight);
        } else {
            for (int i = 1; i < 3; ++i) {
                Samples::Put(c[i], rows[i], x,
                             Mix<Product>(Samples::Get(c[i], rows[i], x), samples[i], weight));
            }
        }
    }
    if (row.alpha >= 0) {
        const Component& a = c[row.alpha];
        uint8_t* alpha = rows[row.alpha];
        Samples::Put(a, alpha, x,
                     Mix<Product>(Samples::Get(a, alpha, x), static_cast<int>(a.max), weight));
    }
    row.mask[x] = 1;
}

// Blends the images of one group into the frame, its samples read and
// written by `Samples`.
template <typename Samples>
class Blender {
  public:
    Blender(const StraightTarget& target, const Layout& layout)
        : target_(target), layout_(layout), coder_(target.coding, layout.components[0].max) {}

    // The images go through the frame a chroma row at a time (a pixel row
    // when chroma is not subsampled), each in list order, so that the
    // pixels' own colour difference samples need room for one such row.
    void Blend(const SubtitleImage* images, size_t count) {
        const FrameArea area = AreaOfImages(images, count, target_.width, target_.height);
        if (area.Empty()) return;
        area_ = AlignedToChroma(area);
        std::vector<FrameArea> shown(count);
        for (size_t i = 0; i < count; ++i) {
            const SubtitleImage& image = images[i];
            const bool drawn =
                image.kind == SubtitleImageKind::kPremultipliedRgba || image.opacity > 0;
            shown[i] = drawn ? AreaOfImages(&image, 1, target_.width, target_.height)
                             : FrameArea{0, -1, 0, -1};
        }
        const int band = 1 << layout_.log2Height;
        const int columns = area_.lastColumn - area_.firstColumn + 1;
        if (layout_.subsampled) {
            const size_t size = 2 * static_cast<size_t>(columns) * static_cast<size_t>(band);
            if (target_.pixelChroma->size() < size) target_.pixelChroma->resize(size);
            chroma_ = ChromaWindow{area_.firstColumn, 0, columns, target_.pixelChroma->data()};
        }
        for (int y0 = area_.firstRow; y0 <= area_.lastRow; y0 += band) {
            const int y1 = std::min(y0 + band - 1, area_.lastRow);
            for (int y = y0; y <= y1; ++y) {
                std::memset(
                    target_.mask + static_cast<ptrdiff_t>(y) * target_.width + area_.firstColumn, 0,
                    static_cast<size_t>(columns));
            }
            chroma_.firstRow = y0;
            for (size_t i = 0; i < count; ++i) {
                for (int y = std::max(y0, shown[i].firstRow); y <= std::min(y1, shown[i].lastRow);
                     ++y) {
                    BlendImageRow(images[i], shown[i], y);
                }
            }
            if (layout_.subsampled) WriteChromaMeans(y0);
        }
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

    // Where the blend of frame row y writes.
    RowTarget RowAt(int y) const {
        RowTarget row{};
        std::copy(std::begin(layout_.components), std::end(layout_.components), row.components);
        row.colours = layout_.colours;
        row.alpha = layout_.alpha;
        row.log2Width = layout_.log2Width;
        row.subsampled = layout_.subsampled;
        const int count = layout_.alpha >= 0 ? layout_.alpha + 1 : layout_.colours;
        for (int i = 0; i < count; ++i) {
            const bool chroma = (i == 1 || i == 2) && i < layout_.colours;
            row.samples[i] =
                PlaneRow(layout_.components[i].plane, chroma ? y >> layout_.log2Height : y);
        }
        row.mask = target_.mask + static_cast<ptrdiff_t>(y) * target_.width;
        if (layout_.subsampled) row.chroma = chroma_.At(0, y);
        return row;
    }

    // Row y of the image, whose part inside the frame is `shown`.
    void BlendImageRow(const SubtitleImage& image, const FrameArea& shown, int y) {
        const int firstColumn = shown.firstColumn - image.x;
        const int endColumn = shown.lastColumn + 1 - image.x;
        const RowTarget row = RowAt(y);
        const uint8_t* source = image.pixels + static_cast<ptrdiff_t>(y - image.y) * image.stride;
        switch (image.kind) {
            case SubtitleImageKind::kAlphaMask:
                MaskRow(row, image, source, firstColumn, endColumn);
                break;
            case SubtitleImageKind::kPremultipliedRgba:
                PremultipliedRow(row, image, source, firstColumn, endColumn);
                break;
            case SubtitleImageKind::kCoverageCanvas:
                CanvasRow(row, image, source, firstColumn, endColumn);
                break;
        }
    }

    void MaskRow(const RowTarget& row, const SubtitleImage& image, const uint8_t* coverage,
                 int first, int end) {
        const int opacity = std::min(image.opacity, 255);
        int samples[3];
        std::copy_n(coder_.Code(image.colour), 3, samples);
        // The weight of each coverage at the image's opacity.
        int weights[256];
        for (int value = 0; value < 256; ++value) {
            weights[value] = ByteWeight(Scale255(value, opacity));
        }
        for (int column = first; column < end; ++column) {
            if (column + 8 <= end) {
                uint64_t word;
                std::memcpy(&word, coverage + column, sizeof(word));
                if (word == 0) {
                    column += 7;
                    continue;
                }
            }
            const int weight = weights[coverage[column]];
            if (weight != 0) BlendSamples<Samples>(row, image.x + column, samples, weight);
        }
    }

    void PremultipliedRow(const RowTarget& row, const SubtitleImage& image, const uint8_t* rgba,
                          int first, int end) {
        SampleCoder& coder = coder_;
        for (int column = first; column < end; ++column) {
            const uint8_t* p = rgba + static_cast<ptrdiff_t>(column) * 4;
            const int alpha = p[3];
            if (alpha == 0) continue;
            // The straight colour behind the premultiplied one.
            auto straight = [alpha](int value) {
                return static_cast<uint8_t>(std::min((value * 255 + alpha / 2) / alpha, 255));
            };
            const RgbColour colour{straight(p[0]), straight(p[1]), straight(p[2])};
            BlendSamples<Samples>(row, image.x + column, coder.Code(colour), ByteWeight(alpha));
        }
    }

    void CanvasRow(const RowTarget& row, const SubtitleImage& image, const uint8_t* canvas,
                   int first, int end) {
        const int opacity = std::min(image.opacity, 100);
        SampleCoder& coder = coder_;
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
            BlendSamples<Samples>(row, image.x + column, coder.Code(RgbColour{p[2], p[1], p[0]}),
                                  PercentWeight(cover));
        }
    }

    // Each chroma sample of the chroma row from frame row y0 with a covered
    // pixel: the mean of its pixels' colour difference samples, the frame's
    // own for uncovered ones.
    void WriteChromaMeans(int y0) {
        const int stepX = 1 << layout_.log2Width, stepY = 1 << layout_.log2Height;
        const Component& cb = layout_.components[1];
        const Component& cr = layout_.components[2];
        {
            const int rows = std::min(y0 + stepY, target_.height) - y0;
            uint8_t* cbRow = PlaneRow(cb.plane, y0 >> layout_.log2Height);
            uint8_t* crRow = PlaneRow(cr.plane, y0 >> layout_.log2Height);
            const uint8_t* mask = target_.mask + static_cast<ptrdiff_t>(y0) * target_.width;
            for (int x0 = area_.firstColumn; x0 <= area_.lastColumn; x0 += stepX) {
                // Eight uncovered pixels in every row skip their samples.
                if (x0 + 8 <= area_.lastColumn + 1 && stepX <= 8 && NoneCovered8(mask + x0, rows)) {
                    x0 += 8 - stepX;
                    continue;
                }
                const int columns = std::min(x0 + stepX, target_.width) - x0;
                const bool wholeBlock = rows == stepY && columns == stepX;
                if (!AnyCovered(mask + x0, rows, columns)) continue;
                const int cx = x0 >> layout_.log2Width;
                const int frameCb = Samples::Get(cb, cbRow, cx);
                const int frameCr = Samples::Get(cr, crRow, cx);
                int64_t sumCb = 0, sumCr = 0;
                for (int dy = 0; dy < rows; ++dy) {
                    const uint8_t* covered = mask + static_cast<ptrdiff_t>(dy) * target_.width;
                    const int32_t* own = chroma_.At(x0, y0 + dy);
                    for (int dx = 0; dx < columns; ++dx, own += 2) {
                        sumCb += covered[x0 + dx] ? own[0] : frameCb;
                        sumCr += covered[x0 + dx] ? own[1] : frameCr;
                    }
                }
                const int pixels = rows * columns;
                Samples::Put(cb, cbRow, cx, Mean(sumCb, pixels, wholeBlock));
                Samples::Put(cr, crRow, cx, Mean(sumCr, pixels, wholeBlock));
            }
        }
    }

    // sum / pixels rounded; a whole block's pixels are a power of two.
    int Mean(int64_t sum, int pixels, bool wholeBlock) const {
        if (wholeBlock) {
            const int shift = layout_.log2Width + layout_.log2Height;
            return static_cast<int>((sum + (pixels >> 1)) >> shift);
        }
        return static_cast<int>((sum + pixels / 2) / pixels);
    }

    // Whether none of the eight pixels from `mask` in each of `rows` rows is covered.
    bool NoneCovered8(const uint8_t* mask, int rows) const {
        uint64_t any = 0;
        for (int dy = 0; dy < rows; ++dy) {
            uint64_t word;
            std::memcpy(&word, mask + static_cast<ptrdiff_t>(dy) * target_.width, sizeof(word));
            any |= word;
        }
        return any == 0;
    }

    // Whether a pixel of the rows x columns block at `mask` is covered.
    bool AnyCovered(const uint8_t* mask, int rows, int columns) const {
        uint8_t any = 0;
        for (int dy = 0; dy < rows; ++dy) {
            for (int dx = 0; dx < columns; ++dx) any |= mask[dy * target_.width + dx];
        }
        return any != 0;
    }

    const StraightTarget& target_;
    const Layout& layout_;
    SampleCoder coder_;
    FrameArea area_{};
    ChromaWindow chroma_{};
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
    if (AllPlanarBytes(layout)) {
        Blender<PlanarBytes>(target, layout).Blend(images, count);
    } else if (AllBytes(layout)) {
        Blender<ByteSamples>(target, layout).Blend(images, count);
    } else {
        Blender<WordSamples>(target, layout).Blend(images, count);
    }
}
