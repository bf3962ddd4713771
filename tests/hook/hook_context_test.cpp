// The instance record as Configure fills it and Process uses it.

#include "hook/hook_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hook/hook.h"
#include "hook/options.h"
#include "render/frame_compositor.h"
#include "support/hook_test_fixture.h"
#include "support/test_paths.h"

namespace {

using HookTest = HookTestFixture;

TEST_F(HookTest, CopiesTheOptionValues) {
    // The six colour values all differ, so two swapped channels would show.
    HookContext* c =
        Configure({"-width", "640", "-height", "360", "-alpha", "20",  "-lr",   "1",    "-lg",
                   "2",      "-lb", "3",       "-fr", "4",      "-fg", "5",     "-fb",  "6",
                   "-fy",    "300", "-lwidth", "3",   "-fe",    "7",   "-file", "x.srt"});
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->width, 640);
    EXPECT_EQ(c->height, 360);
    EXPECT_EQ(c->alpha, 20);
    EXPECT_EQ(c->outlineRed, 1);
    EXPECT_EQ(c->outlineGreen, 2);
    EXPECT_EQ(c->outlineBlue, 3);
    EXPECT_EQ(c->fontRed, 4);
    EXPECT_EQ(c->fontGreen, 5);
    EXPECT_EQ(c->fontBlue, 6);
    EXPECT_EQ(c->textBottom, 300);
    EXPECT_EQ(c->outlineWidth, 3);
    EXPECT_EQ(c->lineSpacing, 7);
    EXPECT_STREQ(c->filePath, "x.srt");

    // A later Configure keeps what it does not name.
    c = Configure({"-alpha", "50"});
    EXPECT_EQ(c->width, 640);
    EXPECT_EQ(c->alpha, 50);
    EXPECT_STREQ(c->filePath, "x.srt");
}

TEST_F(HookTest, WorkingFormatFramesNeedNoConverter) {
    HookContext* c = Configure({"-width", "64", "-height", "48", "-fy", "44", "-fh", "12", "-file",
                                testpaths::Fixture("hook/two_cues.srt")});
    // 64 x 48 luma bytes and two chroma planes of a quarter each: 3072 + 768 + 768 = 4608.
    // `avpicture_fill` only points the picture into the buffer, so the buffer has to outlive the
    // calls that use it.
    std::vector<uint8_t> buffer(64 * 48 * 3 / 2, 128);
    AVPicture picture;
    avpicture_fill(&picture, buffer.data(), PIX_FMT_YUV420P, 64, 48);
    // Time 0 lies within a cue, as the RGB24 frame at the same time further down needs converters.
    // The null contexts here therefore come from the format, not from an empty frame.
    HookProcess(c, &picture, PIX_FMT_YUV420P, 64, 48, 0);
    EXPECT_EQ(c->compositor->bridge.toWorkingContext, nullptr);
    EXPECT_EQ(c->compositor->bridge.fromWorkingContext, nullptr);

    std::vector<uint8_t> rgb(64 * 48 * 3, 90);
    avpicture_fill(&picture, rgb.data(), PIX_FMT_RGB24, 64, 48);
    // Between the cues nothing is drawn, so nothing is converted.
    HookProcess(c, &picture, PIX_FMT_RGB24, 64, 48, 1500000);
    EXPECT_EQ(c->compositor->bridge.toWorkingContext, nullptr);
    EXPECT_EQ(c->compositor->bridge.fromWorkingContext, nullptr);
    HookProcess(c, &picture, PIX_FMT_RGB24, 64, 48, 0);
    // The addresses are kept to compare them after the next frame, 40 ms on, which has the same
    // format and size.
    SwsContext* to = c->compositor->bridge.toWorkingContext;
    SwsContext* from = c->compositor->bridge.fromWorkingContext;
    EXPECT_NE(to, nullptr);
    EXPECT_NE(from, nullptr);
    HookProcess(c, &picture, PIX_FMT_RGB24, 64, 48, 40000);
    EXPECT_EQ(c->compositor->bridge.toWorkingContext, to) << "converters are cached across frames";
    EXPECT_EQ(c->compositor->bridge.fromWorkingContext, from);
}

// Division that rounds down would give -1 for -999 and -2 for -1999; truncation gives 0 and -1.
// The smallest 64-bit value is among the cases because any offset subtracted before dividing would
// overflow there.
TEST(MediaTimeTest, MicrosecondsTruncateTowardsZero) {
    struct Case {
        int64_t pts, ms;
    } cases[] = {{0, 0},      {999, 0},    {1000, 1},       {-999, 0},
                 {-1000, -1}, {-1999, -1}, {1234567, 1234}, {INT64_MIN, INT64_MIN / 1000}};
    for (const Case& c : cases) EXPECT_EQ(MediaTimeFromPts(c.pts), c.ms) << c.pts;
}

}  // namespace
