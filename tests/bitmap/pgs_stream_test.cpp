/*
 * Writes small PGS streams, reads them back as tracks and checks timing, bitmaps, palette and the
 * handling of oversized or cut data. ThreeUpdates is the common input: WriteThreeUpdates stores it
 * as a .sup file, Remux copies that into Matroska, and ReadOrFail returns the decoded sets.
 * ExpectProbes then asks an ImageTimeline what shows at given times and compares the answers with
 * the kAllUpdates table.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "bitmap/image_timeline.h"
#include "support/bitmap_track.h"
#include "support/pgs_writer.h"
#include "support/test_paths.h"

namespace {

constexpr uint8_t kWhite = 1, kGrey = 2, kBlue = 3;

// Three updates on a 1920x1080 canvas: two objects (the lower one forced)
// from 1 s, one object in their place from 2 s, and a clear at 3 s.
std::vector<pgs::DisplaySet> ThreeUpdates() {
    // Each entry is index, Y, Cr, Cb, alpha, with Cr before Cb: blue has Cr 118 and Cb 240. Grey
    // is half transparent, so alpha is tested as well.
    std::vector<pgs::PaletteEntry> palette = {
        {kWhite, 235, 128, 128, 255}, {kGrey, 126, 128, 128, 128}, {kBlue, 32, 118, 240, 255}};
    pgs::DisplaySet first;
    first.ms = 1000;
    first.palette = palette;
    pgs::Object lower = pgs::Filled(300, 900, 600, 90, kWhite, true);
    // The right half grey, so that a copied bitmap shows its columns.
    for (int row = 0; row < 90; ++row)
        for (int x = 300; x < 600; ++x) lower.indices[static_cast<size_t>(row) * 600 + x] = kGrey;
    first.objects = {lower, pgs::Filled(100, 100, 50, 40, kBlue)};
    pgs::DisplaySet second;
    second.ms = 2000;
    second.palette = palette;
    second.objects = {pgs::Filled(10, 20, 30, 40, kGrey)};
    // Without palette or objects, this set ends the second one; it comes back as a set with no
    // rectangles.
    pgs::DisplaySet clear;
    clear.ms = 3000;
    return {first, second, clear};
}

std::string WriteThreeUpdates() {
    const std::string path = testpaths::MakeTempDir() + "/three.sup";
    pgs::WriteSup(path, ThreeUpdates());
    return path;
}

std::string Remux(const std::string& input, const std::string& output) {
    // Stream copy keeps the coded packets as they are, and -copyts keeps the start at 1 s, which
    // the shared probe table needs.
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -copyts -i '" +
                                input + "' -map 0 -c copy '" + output + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return output;
}

bitmaptest::Track ReadOrFail(const std::string& path) {
    bitmaptest::Track track = bitmaptest::ReadTrack(path);
    // EXPECT, because ASSERT cannot be used in a function that returns a value; callers check the
    // number of sets before they index them.
    EXPECT_EQ(track.error, "") << path;
    return track;
}

struct Probe {
    int64_t time;
    int rects;  // -1: nothing on screen
    int firstX = 0, firstY = 0, firstWidth = 0, firstHeight = 0;
};

void ExpectProbes(const ImageTimeline& timeline, const std::vector<Probe>& probes) {
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.time);
        const int index = timeline.ActiveAt(probe.time);
        if (probe.rects < 0) {
            EXPECT_EQ(index, -1);
            continue;
        }
        ASSERT_GE(index, 0);
        const ImageSet& set = timeline.Set(index);
        // Must stop here on a mismatch, since the first rectangle is read next.
        ASSERT_EQ(static_cast<int>(set.rects.size()), probe.rects);
        const ImageRect& rect = set.rects[0];
        EXPECT_EQ(rect.x, probe.firstX);
        EXPECT_EQ(rect.y, probe.firstY);
        EXPECT_EQ(rect.width, probe.firstWidth);
        EXPECT_EQ(rect.height, probe.firstHeight);
    }
}

// Probes sit on both sides of each change: a set shows from its own millisecond up to, but not at,
// the next one's, so 1999 is the first set and 2000 the second. At 60000 the clear still holds.
const std::vector<Probe> kAllUpdates = {
    {0, -1},
    {999, -1},
    {1000, 2, 300, 900, 600, 90},
    {1999, 2, 300, 900, 600, 90},
    {2000, 1, 10, 20, 30, 40},
    {2999, 1, 10, 20, 30, 40},
    {3000, -1},
    {60000, -1},
};

TEST(PgsStream, SupAndMatroskaShowEachUpdateUntilTheNext) {
    const std::string sup = WriteThreeUpdates();
    const std::string mkv = Remux(sup, testpaths::MakeTempDir() + "/three.mkv");
    for (const std::string& path : {sup, mkv}) {
        SCOPED_TRACE(path);
        bitmaptest::Track track = ReadOrFail(path);
        EXPECT_EQ(track.codec, AV_CODEC_ID_HDMV_PGS_SUBTITLE);
        ASSERT_EQ(track.sets.size(), 3u);
        EXPECT_EQ(track.sets[0].canvasWidth, 1920);
        EXPECT_EQ(track.sets[0].canvasHeight, 1080);
        EXPECT_TRUE(track.sets[2].rects.empty());
        ExpectProbes(ImageTimeline(track.sets), kAllUpdates);
    }
}

TEST(PgsStream, BitmapAndFlagsArriveAsWritten) {
    bitmaptest::Track track = ReadOrFail(WriteThreeUpdates());
    ASSERT_EQ(track.sets.size(), 3u);
    ASSERT_EQ(track.sets[0].rects.size(), 2u);
    const ImageRect& lower = track.sets[0].rects[0];
    EXPECT_TRUE(lower.forced);
    EXPECT_FALSE(track.sets[0].rects[1].forced);
    // ThreeUpdates builds the same data at each call, so the written indices can be taken from a
    // fresh copy.
    const std::vector<uint8_t> written = ThreeUpdates()[0].objects[0].indices;
    EXPECT_EQ(lower.indices, written);
    // Indices the palette does not define are transparent.
    EXPECT_EQ(lower.palette[200], 0u);
}

// The palette as RGB from YCbCr, with the HD matrix (BT.709) on a 1080-row
// canvas.
TEST(PgsStream, PaletteComesAsRgbOfTheStreamsYcbcr) {
    bitmaptest::Track track = ReadOrFail(WriteThreeUpdates());
    ASSERT_FALSE(track.sets.empty());
    const auto& palette = track.sets[0].rects[0].palette;
    // Grey has Y 126, and (126 - 16) * 255 / 219 is 128; with alpha 128 it must still read 128,
    // not 64, so the palette is not premultiplied.
    struct Case {
        uint8_t index;
        int red, green, blue, alpha;
    };
    // Y 32, Cb 240, Cr 118 in BT.709 studio range: R 0, G 0, B 255 (+-3).
    for (const Case& c : {Case{kWhite, 255, 255, 255, 255}, Case{kGrey, 128, 128, 128, 128},
                          Case{kBlue, 0, 0, 255, 255}}) {
        SCOPED_TRACE(static_cast<int>(c.index));
        const uint32_t argb = palette[c.index];
        EXPECT_EQ(static_cast<int>(argb >> 24), c.alpha);
        EXPECT_NEAR(static_cast<int>((argb >> 16) & 0xFF), c.red, 3);
        EXPECT_NEAR(static_cast<int>((argb >> 8) & 0xFF), c.green, 3);
        EXPECT_NEAR(static_cast<int>(argb & 0xFF), c.blue, 3);
    }
}

// A damaged or hostile stream's sizes never make the reader hold more than
// a few 4K canvases of pixels: a larger object is left out.
TEST(PgsStream, ObjectsTooLargeForAnyCanvasAreLeftOut) {
    pgs::DisplaySet huge;
    huge.ms = 0;
    huge.palette = {{1, 235, 128, 128, 255}};
    // The first object has 36 million pixels against the 8.3 million of a 3840x2160 canvas. The
    // small one after it shows that an oversized object does not take the rest of its set along.
    huge.objects = {pgs::Filled(0, 0, 6000, 6000, 1), pgs::Filled(10, 10, 20, 20, 1)};
    const std::string path = testpaths::MakeTempDir() + "/huge.sup";
    pgs::WriteSup(path, {huge});
    bitmaptest::Track track = ReadOrFail(path);
    ASSERT_EQ(track.sets.size(), 1u);
    ASSERT_EQ(track.sets[0].rects.size(), 1u);
    EXPECT_EQ(track.sets[0].rects[0].width, 20);
}

TEST(PgsStream, DamagedStreamsDecodeWhatTheyCan) {
    std::vector<uint8_t> bytes = pgs::SupBytes(ThreeUpdates());
    // Cut in the middle of the first object's run-length data.
    bytes.resize(bytes.size() / 3);
    const std::string path =
        testpaths::WriteTempFile("cut.sup", std::string(bytes.begin(), bytes.end()));
    // Not ReadOrFail, because an error is an acceptable outcome here. The loop may find no set at
    // all; what it finds must have one index per pixel.
    bitmaptest::Track track = bitmaptest::ReadTrack(path);
    ImageTimeline timeline(track.sets);
    for (int i = 0; i < timeline.Count(); ++i) {
        for (const ImageRect& rect : timeline.Set(i).rects) {
            EXPECT_EQ(rect.indices.size(), static_cast<size_t>(rect.width) * rect.height);
        }
    }
}

}  // namespace
