#include "render/covered_samples.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
}

namespace {

// Where one component's samples lie and which bits of them are its own.
struct SampleLayout {
    int plane;
    int step;         // bytes from one sample to the next (bits in a bit stream)
    int offset;       // of the first sample's first byte (bit in a bit stream)
    int bytes;        // bytes one sample spans
    uint8_t bits[4];  // the component's bits in each of those bytes
    bool bitstream;
    int depth;
    bool wholeBytes;  // every bit of the spanned bytes is the component's
};

SampleLayout LayoutOf(const AVPixFmtDescriptor& desc, int component) {
    const AVComponentDescriptor& comp = desc.comp[component];
    SampleLayout layout{};
    layout.plane = comp.plane;
    layout.step = comp.step;
    layout.offset = comp.offset;
    layout.depth = comp.depth;
    layout.bitstream = (desc.flags & AV_PIX_FMT_FLAG_BITSTREAM) != 0;
    if (layout.bitstream) return layout;
    const int top = comp.shift + comp.depth;
    layout.bytes = top <= 8 ? 1 : top <= 16 ? 2 : 4;
    const bool bigEndian = (desc.flags & AV_PIX_FMT_FLAG_BE) != 0;
    // A sample that fits in one byte of a big-endian word sits in its
    // second byte.
    if (layout.bytes == 1 && bigEndian) layout.offset += 1;
    const uint64_t word = ((uint64_t{1} << comp.depth) - 1) << comp.shift;
    layout.wholeBytes = true;
    for (int i = 0; i < layout.bytes; ++i) {
        const int byteOfWord = bigEndian ? layout.bytes - 1 - i : i;
        layout.bits[i] = static_cast<uint8_t>(word >> (8 * byteOfWord));
        layout.wholeBytes = layout.wholeBytes && layout.bits[i] == 0xFF;
    }
    return layout;
}

inline void MergeByte(uint8_t* target, uint8_t source, uint8_t bits) {
    *target = static_cast<uint8_t>((*target & ~bits) | (source & bits));
}

// Copies the component's samples [first, end) of one row.
void CopySamples(const SampleLayout& layout, uint8_t* target, const uint8_t* source, int first,
                 int end) {
    if (layout.bitstream) {
        for (int x = first; x < end; ++x) {
            const int bit = x * layout.step + layout.offset;
            const int shift = 8 - layout.depth - (bit & 7);
            const auto bits = static_cast<uint8_t>(((1 << layout.depth) - 1) << shift);
            MergeByte(target + (bit >> 3), source[bit >> 3], bits);
        }
        return;
    }
    const size_t start = static_cast<size_t>(first) * layout.step + layout.offset;
    if (layout.wholeBytes && layout.step == layout.bytes) {
        std::memcpy(target + start, source + start, static_cast<size_t>(end - first) * layout.step);
        return;
    }
    for (size_t at = start, x = first; x < static_cast<size_t>(end); ++x, at += layout.step) {
        for (int i = 0; i < layout.bytes; ++i)
            MergeByte(target + at + i, source[at + i], layout.bits[i]);
    }
}

// Calls visit(first, end) for every run of non-zero bytes in mask[0, count).
template <typename Visit>
void ForEachRun(const uint8_t* mask, int count, Visit visit) {
    int x = 0;
    while (x < count) {
        for (uint64_t word; x + 8 <= count; x += 8) {
            std::memcpy(&word, mask + x, sizeof(word));
            if (word != 0) break;
        }
        while (x < count && mask[x] == 0) ++x;
        if (x >= count) return;
        const int first = x;
        while (x < count && mask[x] != 0) ++x;
        visit(first, x);
    }
}

// The components that share one subsampling, written together.
struct ComponentGroup {
    int log2Width = 0;
    int log2Height = 0;
    int count = 0;
    SampleLayout layouts[4];
};

void WriteGroup(const ComponentGroup& group, AVPicture* target, const AVPicture& source,
                const CoveredPixels& covered, uint8_t* sampleMask) {
    const int sampleWidth = AV_CEIL_RSHIFT(covered.width, group.log2Width);
    const int firstSampleRow = covered.firstRow >> group.log2Height;
    const int lastSampleRow = covered.lastRow >> group.log2Height;
    for (int sampleRow = firstSampleRow; sampleRow <= lastSampleRow; ++sampleRow) {
        const int firstPixelRow = std::max(sampleRow << group.log2Height, covered.firstRow);
        const int lastPixelRow =
            std::min(((sampleRow + 1) << group.log2Height) - 1, covered.lastRow);
        const uint8_t* rowMask = covered.mask + static_cast<size_t>(firstPixelRow) * covered.width;
        if (group.log2Width != 0 || firstPixelRow != lastPixelRow) {
            std::memset(sampleMask, 0, static_cast<size_t>(sampleWidth));
            for (int row = firstPixelRow; row <= lastPixelRow; ++row) {
                ForEachRun(covered.mask + static_cast<size_t>(row) * covered.width, covered.width,
                           [&](int first, int end) {
                               const int from = first >> group.log2Width;
                               const int to = ((end - 1) >> group.log2Width) + 1;
                               std::memset(sampleMask + from, 1, static_cast<size_t>(to - from));
                           });
            }
            rowMask = sampleMask;
        }
        ForEachRun(rowMask, sampleWidth, [&](int first, int end) {
            for (int i = 0; i < group.count; ++i) {
                const SampleLayout& layout = group.layouts[i];
                const ptrdiff_t offset =
                    static_cast<ptrdiff_t>(sampleRow) * target->linesize[layout.plane];
                const ptrdiff_t sourceOffset =
                    static_cast<ptrdiff_t>(sampleRow) * source.linesize[layout.plane];
                CopySamples(layout, target->data[layout.plane] + offset,
                            source.data[layout.plane] + sourceOffset, first, end);
            }
        });
    }
}

}  // namespace

bool WriteCoveredSamples(AVPicture* target, const AVPicture& source, AVPixelFormat pixelFormat,
                         const CoveredPixels& covered) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(pixelFormat);
    if (!desc || (desc->flags & AV_PIX_FMT_FLAG_HWACCEL)) return false;
    const int firstRow = std::max(covered.firstRow, 0);
    const int lastRow = std::min(covered.lastRow, covered.height - 1);
    if (firstRow > lastRow || covered.width <= 0) return true;
    const CoveredPixels rows{covered.mask, covered.width, covered.height, firstRow, lastRow};

    // Chroma components (1 and 2 of a YUV format) may be subsampled; luma,
    // alpha and RGB components never are.
    ComponentGroup groups[2];
    const bool rgb = (desc->flags & AV_PIX_FMT_FLAG_RGB) != 0;
    groups[1].log2Width = desc->log2_chroma_w;
    groups[1].log2Height = desc->log2_chroma_h;
    for (int component = 0; component < desc->nb_components; ++component) {
        const bool chroma = !rgb && (component == 1 || component == 2) && desc->nb_components > 2;
        ComponentGroup& group = groups[chroma ? 1 : 0];
        group.layouts[group.count++] = LayoutOf(*desc, component);
    }
    auto* sampleMask = static_cast<uint8_t*>(av_malloc(static_cast<size_t>(covered.width)));
    if (!sampleMask) return false;
    for (const ComponentGroup& group : groups) {
        if (group.count > 0) WriteGroup(group, target, source, rows, sampleMask);
    }
    av_free(sampleMask);
    return true;
}
