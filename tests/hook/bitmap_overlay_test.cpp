#include "hook/bitmap_overlay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "bitmap/image_timeline.h"
#include "support/bitmap_track.h"
#include "support/hook_test_fixture.h"
#include "support/pgs_writer.h"
#include "support/test_paths.h"

namespace {

constexpr int kWidth = 640, kHeight = 360;
constexpr uint8_t kLuma = 60, kChroma = 128;

// A grey YUV 4:2:0 frame.
struct GreyFrame {
    std::vector<uint8_t> y = std::vector<uint8_t>(kWidth * kHeight, kLuma);
    std::vector<uint8_t> u = std::vector<uint8_t>(kWidth * kHeight / 4, kChroma);
    std::vector<uint8_t> v = std::vector<uint8_t>(kWidth * kHeight / 4, kChroma);
    AVPicture picture() {
        AVPicture p{};
        p.data[0] = y.data(), p.data[1] = u.data(), p.data[2] = v.data();
        p.linesize[0] = kWidth, p.linesize[1] = p.linesize[2] = kWidth / 2;
        return p;
    }
};

// On a 1920x1080 canvas from 1 s to 2 s: a forced red object whose frame
// box is columns 200-399, rows 300-329, and a grey one above it.
std::vector<pgs::DisplaySet> RedAndGrey() {
    pgs::DisplaySet show;
    show.ms = 1000;
    // Y'CbCr (BT.709) of a red that the working copy's BT.601 RGB holds
    // unclipped, and a mid grey.
    show.palette = {{1, 94, 184, 115, 255}, {2, 126, 128, 128, 255}};
    show.objects = {pgs::Filled(600, 900, 600, 90, 1, true), pgs::Filled(600, 300, 300, 60, 2)};
    pgs::DisplaySet clear;
    clear.ms = 2000;
    return {show, clear};
}

class BitmapOverlayTest : public HookTestFixture {
  protected:
    void SetUp() override {
        HookTestFixture::SetUp();
        const std::string sup = testpaths::MakeTempDir() + "/red.sup";
        pgs::WriteSup(sup, RedAndGrey());
        bitmaptest::Track track = bitmaptest::ReadTrack(sup);
        ASSERT_EQ(track.error, "");
        timeline_ = ImageTimeline(std::move(track.sets));
        Configure({"-width", std::to_string(kWidth), "-height", std::to_string(kHeight)});
        ASSERT_NE(context_, nullptr);
    }

    GreyFrame Burn(int64_t ms, AVPixelFormat format = PIX_FMT_YUV420P) {
        GreyFrame frame;
        AVPicture picture = frame.picture();
        HookProcess(context_, &picture, format, kWidth, kHeight, ms * 1000);
        return frame;
    }

    ImageTimeline timeline_;
};

PluginOptionValues Options(bool forcedOnly, int matrix = 0) {
    PluginOptionValues options;
    options.forced = forcedOnly ? 1 : 0;
    options.matrix = matrix;
    return options;
}

struct Area {
    int left, top, right, bottom;  // exclusive right and bottom
    bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};
constexpr Area kRed = {200, 300, 400, 330};
constexpr Area kGrey = {200, 100, 300, 120};

// How many luma samples outside `areas` differ from the grey frame's.
int ChangedOutside(const GreyFrame& frame, std::initializer_list<Area> areas) {
    int changed = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            bool inside = false;
            for (const Area& area : areas) inside = inside || area.Holds(x, y);
            if (!inside && frame.y[static_cast<size_t>(y) * kWidth + x] != kLuma) ++changed;
        }
    }
    return changed;
}

TEST_F(BitmapOverlayTest, ObjectsLandScaledAtTheirPlaceInTheStreamsColours) {
    SetUpBitmapOverlay(context_, &timeline_, false, Options(false));
    const GreyFrame frame = Burn(1500);
    EXPECT_EQ(ChangedOutside(frame, {kRed, kGrey}), 0);
    // The frame holds the stream's own Y'CbCr: its matrix is the stream's.
    const size_t luma = static_cast<size_t>(315) * kWidth + 300;
    const size_t chroma = static_cast<size_t>(315 / 2) * (kWidth / 2) + 300 / 2;
    EXPECT_NEAR(frame.y[luma], 94, 2);
    EXPECT_NEAR(frame.u[chroma], 115, 3);
    EXPECT_NEAR(frame.v[chroma], 184, 3);
    EXPECT_NEAR(frame.y[static_cast<size_t>(110) * kWidth + 250], 126, 2);
    // Every pixel of both boxes is drawn.
    for (const Area& area : {kRed, kGrey}) {
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                ASSERT_NE(frame.y[static_cast<size_t>(y) * kWidth + x], kLuma) << x << "," << y;
            }
        }
    }
}

TEST_F(BitmapOverlayTest, FramesBeforeTheStartAndFromTheClearPassUnchanged) {
    SetUpBitmapOverlay(context_, &timeline_, false, Options(false));
    for (int64_t ms : {0, 999, 2000, 2500}) {
        SCOPED_TRACE(ms);
        EXPECT_EQ(ChangedOutside(Burn(ms), {}), 0);
    }
    EXPECT_GT(ChangedOutside(Burn(1000), {}), 0);
    EXPECT_GT(ChangedOutside(Burn(1999), {}), 0);
}

// Frames coded with BT.601 get the BT.601 coding of the stream's BT.709
// colour: the same red, other numbers.
TEST_F(BitmapOverlayTest, ColoursAreCodedForTheMatrixOfTheFrames) {
    SetUpBitmapOverlay(context_, &timeline_, false, Options(false, 601));
    const GreyFrame frame = Burn(1500);
    const size_t chroma = static_cast<size_t>(315 / 2) * (kWidth / 2) + 300 / 2;
    EXPECT_NEAR(frame.y[static_cast<size_t>(315) * kWidth + 300], 104, 2);
    EXPECT_NEAR(frame.u[chroma], 109, 3);
    EXPECT_NEAR(frame.v[chroma], 184, 3);
}

// Frames whose coding the host names get the objects blended straight into
// their samples: the same BT.601 red, and nothing outside the objects or
// while nothing is shown.
TEST_F(BitmapOverlayTest, FramesOfANamedCodingGetTheColoursStraight) {
    Configure({"-width", std::to_string(kWidth), "-height", std::to_string(kHeight), "-matrix",
               "601", "-range", "0"});
    SetUpBitmapOverlay(context_, &timeline_, false, Options(false, 601));
    const GreyFrame frame = Burn(1500);
    EXPECT_EQ(ChangedOutside(frame, {kRed, kGrey}), 0);
    const size_t chroma = static_cast<size_t>(315 / 2) * (kWidth / 2) + 300 / 2;
    EXPECT_NEAR(frame.y[static_cast<size_t>(315) * kWidth + 300], 104, 2);
    EXPECT_NEAR(frame.u[chroma], 109, 3);
    EXPECT_NEAR(frame.v[chroma], 184, 3);
    EXPECT_EQ(ChangedOutside(Burn(2500), {}), 0);
}

TEST_F(BitmapOverlayTest, ForcedOnlyDrawsTheForcedObjectAlone) {
    SetUpBitmapOverlay(context_, &timeline_, false, Options(true));
    const GreyFrame forced = Burn(1500);
    EXPECT_EQ(ChangedOutside(forced, {kRed}), 0);
    EXPECT_NEAR(forced.y[static_cast<size_t>(315) * kWidth + 300], 94, 2);
    // A track flagged forced draws everything.
    SetUpBitmapOverlay(context_, &timeline_, true, Options(true));
    EXPECT_NE(Burn(1500).y[static_cast<size_t>(110) * kWidth + 250], kLuma);
}

// Frames of another size than the surface pass untouched, as text frames do.
TEST_F(BitmapOverlayTest, AFrameOfAnotherSizeIsLeftAlone) {
    SetUpBitmapOverlay(context_, &timeline_, false, Options(false));
    GreyFrame frame;
    AVPicture picture = frame.picture();
    HookProcess(context_, &picture, PIX_FMT_YUV420P, kWidth / 2, kHeight / 2, 1500 * 1000);
    EXPECT_EQ(ChangedOutside(frame, {}), 0);
}

}  // namespace
