/*
 * Lays out, allocates, offsets and copies pictures described by plane pointers and row strides,
 * using libavutil for the sizes. An allocated picture has one zeroed buffer for all its planes,
 * starting at data[0], which is how avpicture_free can release it. Pictures from avpicture_fill
 * and PictureAt only point into memory owned elsewhere. The functions that return int give a
 * negative libavutil error on failure.
 */
#include "platform/picture.h"

#include <cstring>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
}

namespace {
constexpr int kPackedAlign = 1;
// Rows on this boundary suit every vector width libswscale uses.
constexpr int kVectorAlign = 64;
constexpr size_t kPaletteBytes = 256 * 4;

void ClearPicture(AVPicture* picture) { std::memset(picture, 0, sizeof(*picture)); }
}  // namespace

int avpicture_get_size(AVPixelFormat pixelFormat, int width, int height) {
    // A negative width or height turns into a huge unsigned number, which the check refuses.
    int rc = av_image_check_size(static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                 nullptr);
    if (rc < 0) return rc;
    return av_image_get_buffer_size(pixelFormat, width, height, kPackedAlign);
}

// Copies no pixels: the planes point into the caller's buffer, which must outlive the picture. The
// result is the number of bytes the layout takes, and on failure the picture is left cleared.
int avpicture_fill(AVPicture* picture, const uint8_t* buffer, AVPixelFormat pixelFormat, int width,
                   int height) {
    ClearPicture(picture);
    int size = avpicture_get_size(pixelFormat, width, height);
    if (size < 0) return size;
    int rc = av_image_fill_arrays(picture->data, picture->linesize, buffer, pixelFormat, width,
                                  height, kPackedAlign);
    if (rc < 0) ClearPicture(picture);
    return rc;
}

namespace {
int AllocatePicture(AVPicture* picture, AVPixelFormat pixelFormat, int width, int height,
                    int align) {
    ClearPicture(picture);
    int rc = av_image_check_size(static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                 nullptr);
    if (rc < 0) return rc;
    int size = av_image_get_buffer_size(pixelFormat, width, height, align);
    if (size < 0) return size;
    // The size is widened before the padding is added, so the sum cannot overflow an int.
    auto* buffer = static_cast<uint8_t*>(av_mallocz(static_cast<size_t>(size) + kPicturePadding));
    if (!buffer) return AVERROR(ENOMEM);
    rc = av_image_fill_arrays(picture->data, picture->linesize, buffer, pixelFormat, width, height,
                              align);
    // Without this the buffer would leak, as the caller gets a cleared picture with nothing to
    // free.
    if (rc < 0) {
        av_free(buffer);
        ClearPicture(picture);
        return rc;
    }
    return 0;
}
}  // namespace

int avpicture_alloc(AVPicture* picture, AVPixelFormat pixelFormat, int width, int height) {
    return AllocatePicture(picture, pixelFormat, width, height, kPackedAlign);
}

int AllocateAlignedPicture(AVPicture* picture, AVPixelFormat pixelFormat, int width, int height) {
    return AllocatePicture(picture, pixelFormat, width, height, kVectorAlign);
}

void avpicture_free(AVPicture* picture) {
    if (!picture) return;
    // The other planes point into the same block, so they are only cleared. A second call finds
    // null and frees nothing.
    av_freep(&picture->data[0]);
    ClearPicture(picture);
}

namespace {
// Bytes of a plane's row before pixel column `column`.
ptrdiff_t ColumnOffset(AVPixelFormat pixelFormat, int column, int plane) {
    // The size of a row of that many pixels is also the offset of the next one: column 10 is byte
    // 30 in RGB24, and byte 5 in a chroma plane of YUV420P.
    return column == 0 ? 0 : av_image_get_linesize(pixelFormat, column, plane);
}

int PlaneRowShift(const AVPixFmtDescriptor& desc, int plane) {
    // Only planes 1 and 2 can hold chroma with fewer rows; planes 0 and 3 have full height.
    return (plane == 1 || plane == 2) ? desc.log2_chroma_h : 0;
}
}  // namespace

// The result shares the pixels and strides of the picture and must not be freed, since its data[0]
// may no longer be the start of the buffer. An unknown format gives the picture back unmoved.
AVPicture PictureAt(const AVPicture& picture, AVPixelFormat pixelFormat, int column, int row) {
    AVPicture view = picture;
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(pixelFormat);
    if (!desc) return view;
    for (int plane = 0; plane < 4; ++plane) {
        if (!view.data[plane]) continue;
        // A palette belongs to the whole picture, so its pointer stays.
        if (plane == 1 && (desc->flags & AV_PIX_FMT_FLAG_PAL)) continue;
        const int planeRow = row >> PlaneRowShift(*desc, plane);
        view.data[plane] += static_cast<ptrdiff_t>(planeRow) * view.linesize[plane] +
                            ColumnOffset(pixelFormat, column, plane);
    }
    return view;
}

bool CopyPictureWindow(AVPicture* target, const AVPicture& source, AVPixelFormat pixelFormat,
                       int column, int columns, int row, int rows) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(pixelFormat);
    if (!desc || rows <= 0 || columns <= 0) return false;
    // A palette lies beside the planes that hold pixels.
    const bool palette = (desc->flags & AV_PIX_FMT_FLAG_PAL) != 0;
    if (palette && (!source.data[1] || !target->data[1])) return false;
    const int planes = av_pix_fmt_count_planes(pixelFormat);
    // Every plane is checked before the first copy, so a refused call leaves the target unchanged.
    for (int plane = 0; plane < planes; ++plane) {
        if (!source.data[plane] || !target->data[plane]) return false;
        if (av_image_get_linesize(pixelFormat, column + columns, plane) <= 0) return false;
    }
    for (int plane = 0; plane < planes; ++plane) {
        const int shift = PlaneRowShift(*desc, plane);
        // The first row is rounded down and the end up, so chroma rows partly inside the window
        // are copied too: rows 3 and 4 of YUV420P need chroma rows 1 and 2.
        const int end = AV_CEIL_RSHIFT(row + rows, shift);
        const ptrdiff_t offset = ColumnOffset(pixelFormat, column, plane);
        // Measured to the right edge and then reduced by the offset, so that a partly covered
        // chroma sample is included: columns 2 to 4 of YUV420P give 3 - 1 = 2 bytes.
        const size_t bytes = static_cast<size_t>(
            av_image_get_linesize(pixelFormat, column + columns, plane) - offset);
        // The window lands at the same place in the target, so both pictures must reach its far
        // edges. Rows are copied singly because the strides may differ.
        for (int planeRow = row >> shift; planeRow < end; ++planeRow) {
            std::memcpy(target->data[plane] +
                            static_cast<ptrdiff_t>(planeRow) * target->linesize[plane] + offset,
                        source.data[plane] +
                            static_cast<ptrdiff_t>(planeRow) * source.linesize[plane] + offset,
                        bytes);
        }
    }
    // The plane count leaves out the palette, so it is copied here, whole whatever the window.
    if (palette) std::memcpy(target->data[1], source.data[1], kPaletteBytes);
    return true;
}
