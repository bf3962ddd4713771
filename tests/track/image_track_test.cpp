// An image track keeps its sets' times and places, not their pixels: the
// pictures are decoded again when shown, in any order of times, exactly as
// decoding the whole stream at once gives them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap/image_pixels.h"
#include "bitmap/image_timeline.h"
#include "support/bitmap_track.h"
#include "support/pgs_writer.h"
#include "support/test_paths.h"
#include "track/loaded_track.h"

namespace {

// Six captions, each of its own colour, size and place, each cleared.
std::vector<pgs::DisplaySet> Captions() {
    std::vector<pgs::DisplaySet> sets;
    for (int i = 0; i < 6; ++i) {
        pgs::DisplaySet show;
        show.ms = 1000 * i;
        show.palette = {{1, static_cast<uint8_t>(40 + 30 * i), 128, 128, 255}};
        show.objects = {pgs::Filled(100 + 10 * i, 800, 400 + 20 * i, 60 + i, 1)};
        pgs::DisplaySet clear;
        clear.ms = 1000 * i + 500;
        sets.push_back(show);
        sets.push_back(clear);
    }
    return sets;
}

TEST(ImageTrackTest, PixelsAreDecodedAgainWhenShown) {
    const std::string sup = testpaths::MakeTempDir() + "/captions.sup";
    pgs::WriteSup(sup, Captions());
    LoadedTrack loaded;
    std::string error;
    ASSERT_TRUE(LoadTrack(sup, "", nullptr, &loaded, &error)) << error;
    const ImageTimeline* timeline = loaded.source->GetImages();
    ASSERT_NE(timeline, nullptr);
    ASSERT_EQ(timeline->Count(), 6);
    ASSERT_NE(timeline->packets(), nullptr);
    // What the stream decodes to all at once, as the reference.
    const bitmaptest::Track whole = bitmaptest::ReadTrack(sup);
    ASSERT_EQ(whole.error, "");
    std::vector<const ImageSet*> shown;
    for (const ImageSet& set : whole.sets)
        if (!set.rects.empty()) shown.push_back(&set);
    ASSERT_EQ(shown.size(), 6u);

    ImagePixels pixels(timeline->packets());
    // Forward, a jump, a step back past what is kept, and forward again.
    for (const int index : {0, 1, 2, 5, 1, 0, 3, 4}) {
        SCOPED_TRACE(index);
        const ImageSet& placed = timeline->Set(index);
        ASSERT_EQ(placed.rects.size(), 1u);
        EXPECT_TRUE(placed.rects[0].indices.empty()) << "the timeline keeps no pixels";
        EXPECT_EQ(placed.start, 1000 * index);
        const ImageSet* decoded = pixels.Decoded(placed.decodeOrder);
        ASSERT_NE(decoded, nullptr);
        ASSERT_EQ(decoded->rects.size(), 1u);
        const ImageRect& rect = decoded->rects[0];
        const ImageRect& reference = shown[static_cast<size_t>(index)]->rects[0];
        EXPECT_EQ(rect.x, placed.rects[0].x);
        EXPECT_EQ(rect.width, placed.rects[0].width);
        EXPECT_EQ(rect.height, placed.rects[0].height);
        EXPECT_EQ(rect.indices, reference.indices);
        EXPECT_EQ(rect.palette, reference.palette);
    }
}

}  // namespace
