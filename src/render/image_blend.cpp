/*
 * Blends subtitle images into a frame by one of two routes: through a working copy of three bytes
 * per pixel with a mask of the pixels touched, or, for alpha masks, straight into YUV 4:2:0
 * planes. Both clip each image with WindowInFrame and blend in array order, so later images lie
 * over earlier ones. On the first route BlendImages clears the mask inside the given area and the
 * row blenders then mark what they cover. That area must hold every visible image, as AreaOfImages
 * computes it, or old marks survive outside it.
 */
#include "render/image_blend.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kPixelBytes = 4;

// The part of an image inside the frame, as image columns and rows.
struct ImageWindow {
    // The ends are exclusive, so the differences are the visible column and row counts.
    int32_t firstColumn;
    int32_t endColumn;
    int32_t firstRow;
    int32_t endRow;
    bool Empty() const { return firstColumn >= endColumn || firstRow >= endRow; }
};

// Clamping in 64 bits keeps the negation and subtraction from overflowing. In a frame 100 wide, an
// image 50 wide shows columns 10 to 49 at x = -10 and columns 0 to 19 at x = 80; wholly outside,
// first and end meet and the window is empty.
ImageWindow WindowInFrame(const SubtitleImage& image, int width, int height) {
    if (!image.pixels || image.width <= 0 || image.height <= 0) return ImageWindow{0, 0, 0, 0};
    const int64_t x = image.x, y = image.y;
    return ImageWindow{
        static_cast<int32_t>(std::clamp<int64_t>(-x, 0, image.width)),
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{width} - x, 0, image.width)),
        static_cast<int32_t>(std::clamp<int64_t>(-y, 0, image.height)),
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{height} - y, 0, image.height))};
}

// Whether the `count` canvas pixels at `pixels` are all zero, which is how
// untouched (empty) canvas pixels look.
bool AllZero(const uint8_t* pixels, int count) {
    // Reads whole eight-byte words, so `count` has to be even or the last read would pass the end.
    const size_t bytes = static_cast<size_t>(count) * kPixelBytes;
    for (size_t i = 0; i < bytes; i += sizeof(uint64_t)) {
        uint64_t word;
        std::memcpy(&word, pixels + i, sizeof(word));
        if (word != 0) return false;
    }
    return true;
}

// Returns whether the pixel is covered: a colour other than black with a
// coverage that the opacity leaves above 0.
inline bool BlendCanvasPixel(uint8_t* target, const uint8_t* canvasPixel, int opacity) {
    const int blue = canvasPixel[0];
    const int green = canvasPixel[1];
    const int red = canvasPixel[2];
    if ((blue | green | red) == 0) return false;
    // Coverage and opacity are both percentages: 50 at opacity 50 gives 25.
    const int cover = canvasPixel[3] * opacity / 100;
    // Coverage 0 keeps the pixel and coverage 100 replaces it, exactly as
    // the general mix would.
    if (cover == 0) return false;
    if (cover == 100) {
        target[0] = static_cast<uint8_t>(blue);
        target[1] = static_cast<uint8_t>(green);
        target[2] = static_cast<uint8_t>(red);
        return true;
    }
    const int keep = 100 - cover;
    // Each product is truncated by itself, so 255 mixed with 255 at cover 50 gives 127 + 127 =
    // 254.
    target[0] = static_cast<uint8_t>(target[0] * keep / 100 + blue * cover / 100);
    target[1] = static_cast<uint8_t>(target[1] * keep / 100 + green * cover / 100);
    target[2] = static_cast<uint8_t>(target[2] * keep / 100 + red * cover / 100);
    return true;
}

// Runs of empty canvas pixels are stepped over a group at a time.
void BlendCanvasRow(uint8_t* target, uint8_t* mask, const uint8_t* canvasRow, int width,
                    int opacity) {
    constexpr int kGroup = 8;
    int x = 0;
    for (; x + kGroup <= width; x += kGroup) {
        const uint8_t* group = canvasRow + static_cast<size_t>(x) * kPixelBytes;
        if (AllZero(group, kGroup)) continue;
        for (int i = 0; i < kGroup; ++i) {
            // ORed in so that an uncovered pixel of this image keeps the mark an earlier image
            // left.
            mask[x + i] |= BlendCanvasPixel(target + 3 * static_cast<size_t>(x + i),
                                            group + i * kPixelBytes, opacity);
        }
    }
    for (; x < width; ++x) {
        mask[x] |= BlendCanvasPixel(target + 3 * static_cast<size_t>(x),
                                    canvasRow + static_cast<size_t>(x) * kPixelBytes, opacity);
    }
}

// a x b / 255 rounded, for a and b in 0..255.
inline int Scale255(int a, int b) {
    // Divides by 255 without a division: for 255 x 255 the product is 65153, and (65153 + 254) >>
    // 8 gives exactly 255.
    const int product = a * b + 128;
    return (product + (product >> 8)) >> 8;
}

// Neither term can exceed its own weight, and the weights add up to 255, so the sum needs no
// clamp.
inline uint8_t Mix(int old, int colour, int weight) {
    return static_cast<uint8_t>(Scale255(old, 255 - weight) + Scale255(colour, weight));
}

void BlendMaskRow(uint8_t* target, uint8_t* mask, const uint8_t* coverage, int width,
                  RgbColour colour, int opacity) {
    for (int x = 0; x < width; ++x) {
        if (coverage[x] == 0) continue;
        const int weight = Scale255(coverage[x], opacity);
        // Faint coverage can round away, as 1 at opacity 100 does; such a pixel stays unmarked.
        if (weight == 0) continue;
        uint8_t* pixel = target + 3 * static_cast<size_t>(x);
        pixel[0] = Mix(pixel[0], colour.blue, weight);
        pixel[1] = Mix(pixel[1], colour.green, weight);
        pixel[2] = Mix(pixel[2], colour.red, weight);
        mask[x] = 1;
    }
}

// The colour already carries its alpha, so only the old value is scaled. The cap matters only
// where a colour is larger than its alpha.
inline uint8_t Over(int old, int premultiplied, int alpha) {
    return static_cast<uint8_t>(std::min(premultiplied + Scale255(old, 255 - alpha), 255));
}

void BlendPremultipliedRow(uint8_t* target, uint8_t* mask, const uint8_t* rgba, int width) {
    for (int x = 0; x < width; ++x) {
        const uint8_t* source = rgba + static_cast<size_t>(x) * kPixelBytes;
        uint32_t word;
        std::memcpy(&word, source, sizeof(word));
        // Only a pixel with all four bytes zero is skipped; one with alpha 0 but some colour still
        // adds that colour and is marked.
        if (word == 0) continue;
        uint8_t* pixel = target + 3 * static_cast<size_t>(x);
        // The source is in red, green, blue order and the target in blue, green, red, hence the
        // crossed indices.
        pixel[0] = Over(pixel[0], source[2], source[3]);
        pixel[1] = Over(pixel[1], source[1], source[3]);
        pixel[2] = Over(pixel[2], source[0], source[3]);
        mask[x] = 1;
    }
}

size_t PixelBytes(SubtitleImageKind kind) {
    return kind == SubtitleImageKind::kAlphaMask ? 1 : kPixelBytes;
}

void BlendImage(const BlendTarget& target, const SubtitleImage& image) {
    const ImageWindow window = WindowInFrame(image, target.width, target.height);
    if (window.Empty()) return;
    if (image.kind == SubtitleImageKind::kAlphaMask && image.opacity <= 0) return;
    const int columns = window.endColumn - window.firstColumn;
    // Opacity runs to 255 for alpha masks and to 100 for canvases. Premultiplied images take no
    // opacity at all.
    const int opacity =
        std::min(image.opacity, image.kind == SubtitleImageKind::kAlphaMask ? 255 : 100);
    for (int row = window.firstRow; row < window.endRow; ++row) {
        const int frameRow = image.y + row;
        const int frameColumn = image.x + window.firstColumn;
        uint8_t* pixels = target.working->data[0] +
                          static_cast<ptrdiff_t>(frameRow) * target.working->linesize[0] +
                          3 * static_cast<size_t>(frameColumn);
        // Mask rows are exactly the frame width apart, unlike picture rows, which follow linesize.
        // All three pointers start at the first visible column, so the row blenders count from 0.
        uint8_t* mask = target.mask + static_cast<size_t>(frameRow) * target.width + frameColumn;
        const uint8_t* source = image.pixels + row * image.stride +
                                static_cast<ptrdiff_t>(window.firstColumn) * PixelBytes(image.kind);
        switch (image.kind) {
            case SubtitleImageKind::kAlphaMask:
                BlendMaskRow(pixels, mask, source, columns, image.colour, opacity);
                break;
            case SubtitleImageKind::kPremultipliedRgba:
                BlendPremultipliedRow(pixels, mask, source, columns);
                break;
            case SubtitleImageKind::kCoverageCanvas:
                if (opacity > 0) BlendCanvasRow(pixels, mask, source, columns, opacity);
                break;
        }
    }
}

}  // namespace

FrameArea AreaOfImages(const SubtitleImage* images, size_t count, int width, int height) {
    // Starts inside out, with each first beyond its last, so the first visible image sets all four
    // bounds. With none visible it is returned that way.
    FrameArea area{height, -1, width, -1};
    for (size_t i = 0; i < count; ++i) {
        const SubtitleImage& image = images[i];
        const ImageWindow window = WindowInFrame(image, width, height);
        if (window.Empty()) continue;
        area.firstRow = std::min(area.firstRow, image.y + window.firstRow);
        area.lastRow = std::max(area.lastRow, image.y + window.endRow - 1);
        area.firstColumn = std::min(area.firstColumn, image.x + window.firstColumn);
        area.lastColumn = std::max(area.lastColumn, image.x + window.endColumn - 1);
    }
    return area;
}

void BlendImages(const BlendTarget& target, const FrameArea& area, const SubtitleImage* images,
                 size_t count) {
    if (area.Empty() || !target.mask || !target.working || !target.working->data[0]) return;
    const int columnCount = area.lastColumn - area.firstColumn + 1;
    const auto columns = static_cast<size_t>(columnCount);
    for (int row = area.firstRow; row <= area.lastRow; ++row) {
        // Only the area's columns are cleared; mask bytes beside them keep their old values.
        std::memset(target.mask + static_cast<size_t>(row) * target.width + area.firstColumn, 0,
                    columns);
    }
    for (size_t i = 0; i < count; ++i) BlendImage(target, images[i]);
}

namespace {

struct YuvColour {
    int y, u, v;
};

// Limited-range BT.601, as libswscale converts the working copy.
YuvColour ToYuv(RgbColour c) {
    // White gives (56100 + 128) >> 8 = 219, plus 16 is 235, with both chroma values at 128.
    const int r = c.red, g = c.green, b = c.blue;
    return YuvColour{((66 * r + 129 * g + 25 * b + 128) >> 8) + 16,
                     ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128,
                     ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128};
}

// Integer division truncates towards zero, so the 127 takes the sign of the difference to round
// both ways alike. From 100 towards 200 at weight 128 the step is 12927 / 255 = 50; weight 255
// lands exactly on the target.
inline uint8_t Toward(int old, int target, int weight) {
    return static_cast<uint8_t>(old +
                                ((target - old) * weight + (target >= old ? 127 : -127)) / 255);
}

// The coverage row of the image at frame row `y`, or null outside it.
const uint8_t* CoverageRow(const SubtitleImage& image, const ImageWindow& window, int y) {
    const int row = y - image.y;
    if (row < window.firstRow || row >= window.endRow) return nullptr;
    return image.pixels + row * image.stride;
}

void BlendMaskYuv420(const AVPicture& frame, int width, int height, const SubtitleImage& image) {
    const ImageWindow window = WindowInFrame(image, width, height);
    if (window.Empty() || image.opacity <= 0) return;
    const int opacity = std::min(image.opacity, 255);
    const YuvColour colour = ToYuv(image.colour);
    const int first = window.firstColumn, end = window.endColumn;
    for (int row = window.firstRow; row < window.endRow; ++row) {
        // Placed where image column 0 would fall, so that one column index serves both luma and
        // coverage.
        uint8_t* luma =
            frame.data[0] + static_cast<ptrdiff_t>(image.y + row) * frame.linesize[0] + image.x;
        const uint8_t* coverage = image.pixels + row * image.stride;
        for (int column = first; column < end; ++column) {
            // Eight uncovered columns are skipped at once, but only while all eight lie inside the
            // window.
            if (column + 8 <= end) {
                uint64_t word;
                std::memcpy(&word, coverage + column, sizeof(word));
                if (word == 0) {
                    // The loop's own increment adds the eighth.
                    column += 7;
                    continue;
                }
            }
            if (coverage[column] == 0) continue;
            const int weight = Scale255(coverage[column], opacity);
            if (weight != 0) luma[column] = Toward(luma[column], colour.y, weight);
        }
    }
    // Chroma samples from the one holding the image's first pixel to the one
    // holding its last, each by the mean coverage of its two by two pixels
    // (those outside the image count as uncovered).
    const int x0 = image.x + first, x1 = image.x + end;
    // x1 and y1 are exclusive, hence the - 1 before halving: pixels 3 to 5 touch chroma samples 1
    // and 2.
    const int y0 = image.y + window.firstRow, y1 = image.y + window.endRow;
    for (int cy = y0 >> 1; cy <= (y1 - 1) >> 1; ++cy) {
        const uint8_t* top = CoverageRow(image, window, 2 * cy);
        const uint8_t* bottom = CoverageRow(image, window, 2 * cy + 1);
        uint8_t* u = frame.data[1] + static_cast<ptrdiff_t>(cy) * frame.linesize[1];
        uint8_t* v = frame.data[2] + static_cast<ptrdiff_t>(cy) * frame.linesize[2];
        for (int cx = x0 >> 1; cx <= (x1 - 1) >> 1; ++cx) {
            int sum = 0;
            for (int x = 2 * cx; x <= 2 * cx + 1; ++x) {
                const int column = x - image.x;
                if (column < first || column >= end) continue;
                if (top) sum += top[column];
                if (bottom) sum += bottom[column];
            }
            if (sum == 0) continue;
            // The divisor stays 4 even where pixels fall outside the image: one fully covered
            // pixel gives (255 + 2) / 4 = 64, about a quarter of the full weight.
            const int weight = Scale255((sum + 2) / 4, opacity);
            if (weight == 0) continue;
            u[cx] = Toward(u[cx], colour.u, weight);
            v[cx] = Toward(v[cx], colour.v, weight);
        }
    }
}

}  // namespace

// True for an empty list too. BlendMasksIntoYuv420 does not look at the kind and reads one
// coverage byte per pixel, so its images have to pass this test.
bool AllAlphaMasks(const SubtitleImage* images, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (images[i].kind != SubtitleImageKind::kAlphaMask) return false;
    }
    return true;
}

void BlendMasksIntoYuv420(const AVPicture& frame, int width, int height,
                          const SubtitleImage* images, size_t count) {
    if (!frame.data[0] || !frame.data[1] || !frame.data[2]) return;
    // Each image finishes its luma and chroma before the next begins, so overlaps stack in the
    // same order in all three planes.
    for (size_t i = 0; i < count; ++i) BlendMaskYuv420(frame, width, height, images[i]);
}
