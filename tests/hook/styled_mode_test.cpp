// Styled mode in the plug-in: an ASS file drawn by libass through the one
// compositor, in the frame formats the plug-in takes.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include "support/hook_test_fixture.h"
#include "support/test_paths.h"

namespace {

// A frame in `format` whose bytes are all `fill`, padded as decoders pad.
struct Frame {
    // Rows are packed without gaps (alignment 1) and 64 spare bytes follow the last plane, all
    // holding the fill value. For 320x180 YUV420P that is 57600 + 2 * 14400 = 86400 bytes, 86464
    // with the padding.
    Frame(AVPixelFormat frameFormat, int width, int height, uint8_t fill) : format(frameFormat) {
        const int size = av_image_get_buffer_size(format, width, height, 1);
        bytes.assign(static_cast<size_t>(size) + 64, fill);
        // Sets the plane pointers into the vector's storage. The alignment must be the one the
        // size was computed with, or the planes would not fit the buffer.
        av_image_fill_arrays(picture.data, picture.linesize, bytes.data(), format, width, height,
                             1);
    }
    AVPixelFormat format;
    std::vector<uint8_t> bytes;
    AVPicture picture{};
};

// The row ranges and pixel counts in the tests below hold for this size.
constexpr int kWidth = 320, kHeight = 180;

class StyledModeTest : public HookTestFixture {
  protected:
    // Configures a context for the two-event script in styled mode. Extra options go after the
    // fixed ones, and the context comes back so that a test can look at its renderer.
    HookContext* ConfigureStyled(std::vector<std::string> options = {}) {
        std::vector<std::string> all = {"-styled", "1",
                                        "-quiet",  "1",
                                        "-width",  std::to_string(kWidth),
                                        "-height", std::to_string(kHeight),
                                        "-file",   testpaths::Fixture("styled/two_events.ass")};
        all.insert(all.end(), options.begin(), options.end());
        return Configure(all);
    }
    // Takes milliseconds, while HookProcess is handed microseconds: 1500 becomes 1500000.
    void Process(Frame& frame, int64_t ms) {
        HookProcess(context_, &frame.picture, frame.format, kWidth, kHeight, ms * 1000);
    }
    // The RGB24 frame's pixel.
    static const uint8_t* Pixel(const Frame& frame, int x, int y) {
        // Three bytes a pixel, and rows a linesize apart: with 960-byte rows, x = 10, y = 2 is at
        // byte 1950.
        return frame.picture.data[0] + y * frame.picture.linesize[0] + 3 * x;
    }
};

TEST_F(StyledModeTest, FramesWithoutTextKeepEveryBitInEveryFormat) {
    // The fill must be a legal sample in its format. Two 0x01 bytes make the 10-bit sample 257,
    // within 0 to 1023, where two 0x80 bytes would make 32896.
    const struct {
        AVPixelFormat format;
        uint8_t fill;
    } cases[] = {
        {AV_PIX_FMT_YUV420P, 0x80}, {AV_PIX_FMT_RGB24, 0x64},       {AV_PIX_FMT_YUV444P, 0x80},
        {AV_PIX_FMT_NV12, 0x80},    {AV_PIX_FMT_YUV422P10LE, 0x01}, {AV_PIX_FMT_BGRA, 0x64},
        {AV_PIX_FMT_GRAY8, 0x64},   {AV_PIX_FMT_YUVJ420P, 0x80},    {AV_PIX_FMT_PAL8, 0x64},
        {AV_PIX_FMT_RGB48LE, 0x64}, {AV_PIX_FMT_YUVA420P, 0x80},
    };
    // Through the working copy, and straight into frames whose coding the
    // host names.
    for (const std::vector<std::string>& coding :
         {std::vector<std::string>{}, std::vector<std::string>{"-matrix", "709", "-range", "0"}}) {
        // Without a styled renderer the loop would exercise the plain look instead, so the test
        // stops here.
        ASSERT_NE(ConfigureStyled(coding)->styledRenderer, nullptr);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(av_get_pix_fmt_name(c.format)) +
                         (coding.empty() ? "" : " -matrix 709"));
            const Frame original(c.format, kWidth, kHeight, c.fill);
            Frame between = original;
            Process(between, 1500);
            // Compares the whole buffer, so a changed byte in the 64 spare ones fails as well.
            EXPECT_TRUE(between.bytes == original.bytes) << "no event at 1.5 s";
            Frame during = original;
            Process(during, 500);
            EXPECT_FALSE(during.bytes == original.bytes) << "two events at 0.5 s";
        }
    }
}

// Look options given explicitly restyle the dialogue; the positioned sign
// keeps the file's white.
TEST_F(StyledModeTest, ExplicitColourRestylesDialogueButNotPositionedSigns) {
    // Counts the red or the white pixels in the rows firstRow to lastRow, both included. The grey
    // background (100, 100, 100) is neither, and blended glyph edges may be neither too.
    auto count = [](const Frame& frame, int firstRow, int lastRow, bool red) {
        int found = 0;
        for (int y = firstRow; y <= lastRow; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const uint8_t* p = Pixel(frame, x, y);
                found += red ? (p[0] > 200 && p[1] < 80 && p[2] < 80)
                             : (p[0] > 200 && p[1] > 200 && p[2] > 200);
            }
        }
        return found;
    };
    // The run without colour options is the control: it shows that the dialogue is white until the
    // options turn it red.
    for (const bool restyled : {false, true}) {
        SCOPED_TRACE(restyled ? "-fr 255 -fg 0 -fb 0" : "the file's colours");
        ConfigureStyled(restyled ? std::vector<std::string>{"-fr", "255", "-fg", "0", "-fb", "0"}
                                 : std::vector<std::string>{});
        Frame frame(AV_PIX_FMT_RGB24, kWidth, kHeight, 0x64);
        Process(frame, 500);
        // The dialogue sits at the bottom, the sign around row 30.
        EXPECT_EQ(count(frame, 120, 179, true) > 50, restyled);
        // Checks both ways: more than 50 white pixels when not restyled, 50 at most when restyled.
        EXPECT_EQ(count(frame, 120, 179, false) > 50, !restyled);
        EXPECT_GT(count(frame, 10, 50, false), 50);
        EXPECT_EQ(count(frame, 10, 50, true), 0);
    }
}

TEST_F(StyledModeTest, AnimatedEventsAreDrawnAnewEachFrame) {
    ConfigureStyled();
    // Starts from a fresh grey frame on each call, so two results can differ only by what was
    // drawn at their times.
    auto drawn = [&](int64_t ms) {
        Frame frame(AV_PIX_FMT_YUV420P, kWidth, kHeight, 0x80);
        Process(frame, ms);
        return frame.bytes;
    };
    EXPECT_NE(drawn(2100), drawn(2900)) << "the turning sign turns";
    EXPECT_EQ(drawn(200), drawn(700)) << "still events stay put";
}

// A file that is not an ASS/SSA script, or styled mode off, keeps the
// plain look.
TEST_F(StyledModeTest, OnlyScriptsInStyledModeGetTheStyledRenderer) {
    // The same script without -styled: the renderer must stay null.
    EXPECT_EQ(Configure({"-width", "320", "-height", "180", "-file",
                         testpaths::Fixture("styled/two_events.ass")})
                  ->styledRenderer,
              nullptr);
    // The reverse case: -styled is on, but the file is SubRip.
    EXPECT_EQ(Configure({"-styled", "1", "-width", "320", "-height", "180", "-file",
                         testpaths::Fixture("hook/two_cues.srt")})
                  ->styledRenderer,
              nullptr);
}

}  // namespace
