/*
 * Encodes the same two pictures as DVD and DVB subtitles in Matroska, and as DVD in an idx/sub
 * pair, reads each track back and asks an ImageTimeline what is on screen at chosen times. The
 * test bodies write the streams; ExpectTwoPictures holds the shared checks on canvas, position,
 * size, forced flag and opacity.
 */
#include <gtest/gtest.h>

#include <string>

#include "bitmap/image_timeline.h"
#include "support/bitmap_stream_writer.h"
#include "support/bitmap_track.h"
#include "support/test_paths.h"

namespace {

// A forced picture from 1 s to 2.5 s, and an ordinary one from 3 s to 4 s.
std::vector<bitmapwriter::Picture> TwoPictures() {
    // Both pictures fit either canvas height used below: the lower one ends at row 380 + 40 = 420,
    // under 480.
    return {bitmapwriter::Filled(1000, 2500, 100, 380, 400, 40, true),
            bitmapwriter::Filled(3000, 4000, 60, 20, 200, 30)};
}

// DVB has no forced flag; DVD keeps it.
void ExpectTwoPictures(const bitmaptest::Track& track, AVCodecID codec, int canvasHeight) {
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(track.error, "");
    EXPECT_EQ(track.codec, codec);
    const bool forcedKept = codec == AV_CODEC_ID_DVD_SUBTITLE;
    ImageTimeline timeline(track.sets);
    // A DVD stop time counts in steps of 1024/90 ms: 1.5 s ends at 1490 ms.
    struct Probe {
        // The second picture's 1000 ms hold 87 whole DVD steps, about 990 ms, so it is probed at
        // 3980 rather than at 3999.
        int64_t time;
        int x, y, width, height;  // width 0: nothing on screen
        bool forced;
    } probes[] = {{999, 0, 0, 0, 0, false},        {1000, 100, 380, 400, 40, true},
                  {2480, 100, 380, 400, 40, true}, {2500, 0, 0, 0, 0, false},
                  {3000, 60, 20, 200, 30, false},  {3980, 60, 20, 200, 30, false},
                  {4000, 0, 0, 0, 0, false}};
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.time);
        const int index = timeline.ActiveAt(probe.time);
        if (probe.width == 0) {
            EXPECT_EQ(index, -1);
            continue;
        }
        ASSERT_GE(index, 0);
        const ImageSet& set = timeline.Set(index);
        EXPECT_EQ(set.canvasWidth, 720);
        EXPECT_EQ(set.canvasHeight, canvasHeight);
        ASSERT_EQ(set.rects.size(), 1u);
        const ImageRect& rect = set.rects[0];
        EXPECT_EQ(rect.x, probe.x);
        EXPECT_EQ(rect.y, probe.y);
        EXPECT_EQ(rect.width, probe.width);
        EXPECT_EQ(rect.height, probe.height);
        EXPECT_EQ(rect.forced, probe.forced && forcedKept);
        // Palette entries are ARGB with alpha on top; the first pixel must be fully opaque.
        EXPECT_EQ(rect.palette[rect.indices[0]] >> 24, 0xFFu);
    }
}

TEST(DvdAndDvbStreams, MatroskaTracksShowEachPictureForItsTime) {
    struct Case {
        AVCodecID codec;
        int canvasHeight;
    } cases[] = {{AV_CODEC_ID_DVD_SUBTITLE, 480}, {AV_CODEC_ID_DVB_SUBTITLE, 576}};
    for (const Case& c : cases) {
        SCOPED_TRACE(avcodec_get_name(c.codec));
        const std::string path = testpaths::MakeTempDir() + "/track.mkv";
        ASSERT_TRUE(bitmapwriter::WriteMatroska(path, c.codec, TwoPictures(), 720, c.canvasHeight));
        ExpectTwoPictures(bitmaptest::ReadTrack(path), c.codec, c.canvasHeight);
    }
}

TEST(DvdAndDvbStreams, IdxAndSubPairShowsEachPictureForItsTime) {
    const std::string idx =
        bitmapwriter::WriteIdxSub(testpaths::MakeTempDir() + "/dvd", TwoPictures(), 720, 480);
    ASSERT_NE(idx, "");
    ExpectTwoPictures(bitmaptest::ReadTrack(idx), AV_CODEC_ID_DVD_SUBTITLE, 480);
}

TEST(DvdAndDvbStreams, ATrackFlaggedForcedSaysSo) {
    const std::string path = testpaths::MakeTempDir() + "/forced.mkv";
    // The pictures include a forced one in any case, so the check reads the track's own flag, not
    // that of a rectangle.
    ASSERT_TRUE(
        bitmapwriter::WriteMatroska(path, AV_CODEC_ID_DVD_SUBTITLE, TwoPictures(), 720, 480, true));
    EXPECT_TRUE(bitmaptest::ReadTrack(path).forcedDisposition);
}

}  // namespace
