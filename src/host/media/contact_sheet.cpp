#include "host/media/contact_sheet.h"

#include <algorithm>
#include <cstring>

#include "host/media/time_label.h"
#include "host/run/host_error.h"
#include "host/run/time_text.h"

namespace {
constexpr int kColumns = 4;
constexpr int kThumbnailWidth = 320;
constexpr int kLabelScale = 2;
constexpr int kGap = 8;  // pixels around each thumbnail and its label
constexpr uint8_t kBackground = 0x20;
// A label as wide as the longest time the host writes ("H:MM:SS.mmm").
const char kWidestLabel[] = "00:00:00.000";

// The thumbnail's height for `thumbWidth`, keeping the frame's display
// aspect ratio.
int ThumbnailHeight(int thumbWidth, int width, int height, AVRational sampleAspect) {
    int64_t displayWidth = width;
    if (sampleAspect.num > 0 && sampleAspect.den > 0)
        displayWidth = av_rescale(width, sampleAspect.num, sampleAspect.den);
    if (displayWidth <= 0) displayWidth = width;
    return std::max<int>(2, static_cast<int>(av_rescale(height, thumbWidth, displayWidth)));
}
}  // namespace

ContactSheet::ContactSheet(int count, int width, int height, AVRational sampleAspect)
    : converter_(SWS_AREA | SWS_ACCURATE_RND) {
    if (count < 1 || count > kMostThumbnails || width < 1 || height < 1)
        throw HostError("a contact sheet holds 1 to " + std::to_string(kMostThumbnails) +
                        " thumbnails");
    columns_ = std::min(count, kColumns);
    thumbWidth_ = std::min(width, kThumbnailWidth);
    // A frame taller than wide (or squeezed) still gets a thumbnail of
    // bounded height.
    thumbHeight_ =
        std::min(ThumbnailHeight(thumbWidth_, width, height, sampleAspect), 2 * kThumbnailWidth);
    cellWidth_ = std::max(thumbWidth_, TimeLabelWidth(kWidestLabel, kLabelScale)) + kGap;
    cellHeight_ = thumbHeight_ + TimeLabelHeight(kLabelScale) + 2 * kGap;
    const int rows = (count + columns_ - 1) / columns_;

    picture_ = MakeFrame();
    if (!picture_) throw HostError("out of memory");
    picture_->format = AV_PIX_FMT_RGB24;
    picture_->width = columns_ * cellWidth_ + kGap;
    picture_->height = rows * cellHeight_ + kGap;
    picture_->colorspace = AVCOL_SPC_RGB;
    picture_->color_range = AVCOL_RANGE_JPEG;
    if (av_frame_get_buffer(picture_.get(), 0) < 0)
        throw HostError("out of memory for a contact sheet of " + std::to_string(picture_->width) +
                        "x" + std::to_string(picture_->height));
    for (int y = 0; y < picture_->height; ++y)
        std::memset(picture_->data[0] + static_cast<ptrdiff_t>(y) * picture_->linesize[0],
                    kBackground, static_cast<size_t>(picture_->width) * 3);
}

int ContactSheet::ThumbnailX(int cell) const {
    return kGap + (cell % columns_) * cellWidth_ + (cellWidth_ - kGap - thumbWidth_) / 2;
}

int ContactSheet::ThumbnailY(int cell) const { return kGap + (cell / columns_) * cellHeight_; }

void ContactSheet::Add(const AVFrame* frame, int64_t timeUs) {
    const int rows = (picture_->height - kGap) / cellHeight_;
    if (next_ >= rows * columns_) throw HostError("the contact sheet is full");
    const int cell = next_++;
    converter_.ConvertInto(frame, frame->width, frame->height, picture_.get(), ThumbnailX(cell),
                           ThumbnailY(cell), thumbWidth_, thumbHeight_);
    const std::string label = FormatTimeUs(timeUs);
    const int left = kGap + (cell % columns_) * cellWidth_;
    const int labelX = left + (cellWidth_ - kGap - TimeLabelWidth(label, kLabelScale)) / 2;
    DrawTimeLabel(picture_.get(), label, labelX, ThumbnailY(cell) + thumbHeight_ + kGap / 2,
                  kLabelScale);
}
