#pragma once
// Picture buffers with packed rows, in the manner of the picture API that
// older FFmpeg releases had in libavcodec, built on libavutil's image calls.

#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavutil/pixfmt.h>
}

// Four plane pointers and four line sizes, as a frame hook receives them.
struct AVPicture {
    uint8_t* data[4];
    int linesize[4];
};

constexpr AVPixelFormat PIX_FMT_YUV420P = AV_PIX_FMT_YUV420P;
constexpr AVPixelFormat PIX_FMT_BGR24 = AV_PIX_FMT_BGR24;
constexpr AVPixelFormat PIX_FMT_RGB24 = AV_PIX_FMT_RGB24;
constexpr AVPixelFormat PIX_FMT_YUYV422 = AV_PIX_FMT_YUYV422;
constexpr AVPixelFormat PIX_FMT_RGBA = AV_PIX_FMT_RGBA;

// Extra bytes after a picture buffer: the converters' vector code reads and
// writes a little past the last row of a picture whose width is not a
// multiple of their block size.
constexpr size_t kPicturePadding = 64;

// Bytes a packed picture of this format and size needs, or a negative
// error code when the size is invalid (no pixels, or too large to address).
int avpicture_get_size(AVPixelFormat pixelFormat, int width, int height);

// Lays a packed picture over `buffer` (which may be null to compute only
// the layout). Returns the picture's size in bytes or a negative error code;
// on error the picture is cleared.
int avpicture_fill(AVPicture* picture, const uint8_t* buffer, AVPixelFormat pixelFormat, int width,
                   int height);

// Allocates one zeroed buffer for a packed picture, with room past its end
// for the converters' vector code, and lays the picture over it.
// Returns 0 on success, a negative error code otherwise (picture cleared).
int avpicture_alloc(AVPicture* picture, AVPixelFormat pixelFormat, int width, int height);

// Frees the buffer that avpicture_alloc or AllocateAlignedPicture made;
// safe on a cleared picture.
void avpicture_free(AVPicture* picture);

// Allocates one zeroed buffer for a picture whose rows start on the
// converters' vector alignment, with room past its end for their vector
// code, and lays the picture over it. Returns 0 on success, a negative error
// code otherwise (picture cleared).
int AllocateAlignedPicture(AVPicture* picture, AVPixelFormat pixelFormat, int width, int height);

// The picture's plane pointers moved to its pixel (column, row), both
// multiples of the format's chroma subsampling (column also of 8 in a
// bit-stream format); a palette stays where it is.
AVPicture PictureAt(const AVPicture& picture, AVPixelFormat pixelFormat, int column, int row);

// Copies the pixels of columns [column, column + columns) in rows
// [row, row + rows) between two pictures of this format: exactly the bytes
// each plane holds for them, and a palette whole. column and row are as for
// PictureAt, and so are the window's far edges unless they are the
// picture's own. Returns false, copying nothing, for a format without a
// description or a missing plane.
bool CopyPictureWindow(AVPicture* target, const AVPicture& source, AVPixelFormat pixelFormat,
                       int column, int columns, int row, int rows);
