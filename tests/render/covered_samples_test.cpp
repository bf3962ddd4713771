#include "render/covered_samples.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace {

constexpr int kWidth = 4;
constexpr int kHeight = 2;

// A packed picture of 4 x 2 pixels with every byte set to `fill`.
struct TinyPicture {
    TinyPicture(AVPixelFormat format, uint8_t fill)
        : bytes(static_cast<size_t>(av_image_get_buffer_size(format, kWidth, kHeight, 1)), fill) {
        av_image_fill_arrays(picture.data, picture.linesize, bytes.data(), format, kWidth, kHeight,
                             1);
    }
    std::vector<uint8_t> bytes;
    AVPicture picture{};
};

std::string Hex(const uint8_t* bytes, int count) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

// Only pixel (1, 0) is covered. Its samples come from a source whose every
// bit is set into a target whose every bit is clear: exactly the covered
// samples' own bits may be set afterwards.
TEST(WriteCoveredSamples, CopiesOnlyTheBitsOfCoveredSamples) {
    const struct {
        AVPixelFormat format;
        const char* firstRows[3];  // row 0 of each plane, in hex
    } cases[] = {
        {AV_PIX_FMT_GRAY8, {"00ff0000", nullptr}},
        {AV_PIX_FMT_RGB24, {"000000ffffff000000000000", nullptr}},
        {AV_PIX_FMT_RGB0, {"00000000ffffff000000000000000000", nullptr}},       // padding byte kept
        {AV_PIX_FMT_X2RGB10LE, {"00000000ffffff3f0000000000000000", nullptr}},  // top bits kept
        {AV_PIX_FMT_RGB565LE, {"0000ffff00000000", nullptr}},
        {AV_PIX_FMT_RGB48BE, {"000000000000ffffffffffff000000000000000000000000", nullptr}},
        {AV_PIX_FMT_YUYV422, {"00ffffff00000000", nullptr}},  // the pair's chroma too
        {AV_PIX_FMT_NV12, {"00ff0000", "ffff0000"}},
        {AV_PIX_FMT_YUV420P, {"00ff0000", "ff00", "ff00"}},
        {AV_PIX_FMT_YUV420P10LE, {"0000ff0300000000", "ff030000", "ff030000"}},
        {AV_PIX_FMT_P010LE, {"0000c0ff00000000", "c0ffc0ff00000000"}},
        {AV_PIX_FMT_MONOBLACK, {"40", nullptr}},
        {AV_PIX_FMT_GBRP, {"00ff0000", "00ff0000", "00ff0000"}},
    };
    const uint8_t mask[kWidth * kHeight] = {0, 1, 0, 0, 0, 0, 0, 0};
    const CoveredPixels covered{mask, kWidth, kHeight, 0, kHeight - 1, 0, kWidth - 1};
    for (const auto& c : cases) {
        SCOPED_TRACE(av_get_pix_fmt_name(c.format));
        const TinyPicture source(c.format, 0xFF);
        TinyPicture target(c.format, 0x00);
        ASSERT_TRUE(WriteCoveredSamples(&target.picture, source.picture, c.format, covered));
        size_t expectedSetBytes = 0;
        for (int plane = 0; plane < 3; ++plane) {
            if (!c.firstRows[plane]) continue;
            const std::string expected = c.firstRows[plane];
            EXPECT_EQ(Hex(target.picture.data[plane], static_cast<int>(expected.size() / 2)),
                      expected)
                << "plane " << plane;
            for (size_t i = 0; i < expected.size(); i += 2) {
                expectedSetBytes += expected.compare(i, 2, "00") != 0;
            }
        }
        // Every other byte of the target stays clear.
        size_t setBytes = 0;
        for (uint8_t byte : target.bytes) setBytes += byte != 0;
        EXPECT_EQ(setBytes, expectedSetBytes);
    }
}

TEST(WriteCoveredSamples, RowsAndColumnsOutsideTheRangeAreNotRead) {
    // Stale marks outside the range must not count.
    const uint8_t mask[kWidth * kHeight] = {1, 1, 1, 1, 1, 0, 0, 1};
    const CoveredPixels covered{mask, kWidth, kHeight, 1, 1, 1, 2};
    const TinyPicture source(AV_PIX_FMT_GRAY8, 0xFF);
    TinyPicture target(AV_PIX_FMT_GRAY8, 0x00);
    ASSERT_TRUE(WriteCoveredSamples(&target.picture, source.picture, AV_PIX_FMT_GRAY8, covered));
    EXPECT_EQ(Hex(target.bytes.data(), kWidth * kHeight), "0000000000000000");
    EXPECT_FALSE(WriteCoveredSamples(&target.picture, source.picture, AV_PIX_FMT_CUDA, covered));
}

}  // namespace
