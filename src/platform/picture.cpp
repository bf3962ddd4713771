#include "platform/picture.h"

#include <cstring>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
}

namespace {
constexpr int kPackedAlign = 1;

void ClearPicture(AVPicture* picture) { std::memset(picture, 0, sizeof(*picture)); }
}  // namespace

int avpicture_get_size(AVPixelFormat pixelFormat, int width, int height) {
    int rc = av_image_check_size(static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                 nullptr);
    if (rc < 0) return rc;
    return av_image_get_buffer_size(pixelFormat, width, height, kPackedAlign);
}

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

int avpicture_alloc(AVPicture* picture, AVPixelFormat pixelFormat, int width, int height) {
    ClearPicture(picture);
    int size = avpicture_get_size(pixelFormat, width, height);
    if (size < 0) return size;
    auto* buffer = static_cast<uint8_t*>(av_mallocz(static_cast<size_t>(size) + kPicturePadding));
    if (!buffer) return AVERROR(ENOMEM);
    int rc = avpicture_fill(picture, buffer, pixelFormat, width, height);
    if (rc < 0) {
        av_free(buffer);
        return rc;
    }
    return 0;
}

void avpicture_free(AVPicture* picture) {
    if (!picture) return;
    av_freep(&picture->data[0]);
    ClearPicture(picture);
}
