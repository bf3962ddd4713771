// The glyph cache keeps every image it hands out until the renderer trims
// it between redraws, and then drops what the last redraw did not use first.

#include "platform/glyph_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi_font.h"
#include "support/text_surface.h"

namespace {

uint32_t GlyphOf(FontFace& face, char32_t c) { return FT_Get_Char_Index(face.Face(), c); }

// Must add up exactly as the cache's own Bytes() does, pixels plus the record itself, because the
// trim test compares the two for equality.
size_t ImageBytes(const GlyphImage* image) { return image->coverage.size() + sizeof(GlyphImage); }

TEST(GlyphCache, ImagesStayValidPastTheBudgetUntilTrimmed) {
    auto font = GdiFont::Create(DescribeFont("DejaVu Sans", -40));
    ASSERT_TRUE(font);
    FontFace& face = font->Primary();
    GlyphCache cache(1);  // every image is over budget
    std::vector<const GlyphImage*> images;
    std::vector<std::vector<uint8_t>> copies;
    for (char32_t c = U'A'; c <= U'Z'; ++c) {
        images.push_back(cache.Get(face, GlyphOf(face, c), 0, 0));
        ASSERT_NE(images.back(), nullptr);
        // A copy of the pixels, since comparing an image only with itself later could not show
        // that its memory was reused.
        copies.push_back(images.back()->coverage);
    }
    for (size_t i = 0; i < images.size(); ++i) {
        EXPECT_EQ(images[i]->coverage, copies[i]) << "image " << i;
        // The same pointer has to come back: an image dropped and drawn again could match in
        // pixels and still leave earlier callers with a dead pointer.
        EXPECT_EQ(cache.Get(face, GlyphOf(face, U'A' + i), 0, 0), images[i]) << "kept";
    }
    EXPECT_GT(cache.Bytes(), 1u);
    cache.Trim();
    EXPECT_EQ(cache.Bytes(), 0u);
}

TEST(GlyphCache, TrimDropsWhatTheLastRedrawDidNotUseFirst) {
    auto font = GdiFont::Create(DescribeFont("DejaVu Sans", -40));
    ASSERT_TRUE(font);
    FontFace& face = font->Primary();
    // Serves only to measure the images, so the budgets below follow the font's real glyph sizes
    // instead of fixed numbers.
    GlyphCache probe;
    const size_t oldBytes = ImageBytes(probe.Get(face, GlyphOf(face, U'O'), 0, 0)) +
                            ImageBytes(probe.Get(face, GlyphOf(face, U'W'), 0, 0));
    const size_t recentBytes = ImageBytes(probe.Get(face, GlyphOf(face, U'i'), 0, 0));

    struct Case {
        const char* name;
        size_t budget;
        // Bytes left after the second Trim. A total equal to the budget still fits, while a budget
        // one byte short of the recent image leaves the cache empty.
        size_t kept;
    } cases[] = {
        {"all fit", oldBytes + recentBytes, oldBytes + recentBytes},
        {"the recent one fits", recentBytes, recentBytes},
        {"nothing fits", recentBytes - 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlyphCache cache(c.budget);
        cache.Get(face, GlyphOf(face, U'O'), 0, 0);
        cache.Get(face, GlyphOf(face, U'W'), 0, 0);
        cache.Trim();  // the first redraw ends
        // Only this glyph is used in the second redraw, which makes O and W the first to go.
        cache.Get(face, GlyphOf(face, U'i'), 0, 0);
        cache.Trim();  // the second redraw ends
        EXPECT_EQ(cache.Bytes(), c.kept);
    }
}

}  // namespace
