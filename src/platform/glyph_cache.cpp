/*
 * Renders glyphs with FreeType into 8-bit coverage images and remembers them by face, glyph and
 * sub-pixel offset. On a miss, Get has Render load the outline, adjust it, rasterise it and copy
 * the result out of FreeType's slot. A failed rendering is remembered as a null image, so it is
 * not tried again. Get stamps each entry with the current period, and Trim uses the stamps and the
 * running byte count to choose what to drop.
 */
#include "platform/glyph_cache.h"

#include <cstring>
#include <functional>
#include <utility>

#include "platform/font_face.h"
#include "platform/font_handles.h"

#include FT_OUTLINE_H

namespace {

// Applies synthetic bold and italic and moves the outline by the sub-pixel
// part of its position.
void AdjustOutline(const FontFace& face, FT_Outline& outline, FT_Pos dx, FT_Pos dy) {
    // The shift comes last: shearing after it would turn part of the upward shift into a sideways
    // one.
    if (face.BoldStrength() > 0) {
        FT_Outline_EmboldenXY(&outline, face.BoldStrength(), face.BoldStrength());
    }
    if (face.SynthesiseItalic()) {
        // In 16.16 fixed point 0x10000 is 1, so x grows by kObliqueShear times y and points on the
        // baseline stay put.
        FT_Matrix shear{0x10000, kObliqueShear, 0, 0x10000};
        FT_Outline_Transform(&outline, &shear);
    }
    FT_Outline_Translate(&outline, dx, dy);
}

size_t ImageBytes(const GlyphImage* image) {
    return image ? image->coverage.size() + sizeof(GlyphImage) : 0;
}

std::unique_ptr<GlyphImage> Render(FontFace& face, uint32_t glyph, int subpixelX, int subpixelY) {
    FT_Face ftFace = face.Face();
    // Embedded bitmaps are passed over, because only an outline can be emboldened, sheared or
    // shifted by part of a pixel.
    if (FT_Load_Glyph(ftFace, glyph, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0) {
        return nullptr;
    }
    FT_GlyphSlot slot = ftFace->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // Outlines are in 1/64 pixel, so a step is 64 / 4 = 16 units and step 3 moves the glyph by
        // 48, or three quarters of a pixel.
        constexpr FT_Pos kStep = 64 / kSubpixelSteps;
        AdjustOutline(face, slot->outline, subpixelX * kStep, subpixelY * kStep);
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
        return nullptr;
    }
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
        return nullptr;
    }
    auto image = std::make_unique<GlyphImage>();
    image->left = slot->bitmap_left;
    image->top = slot->bitmap_top;
    image->width = static_cast<int>(bitmap.width);
    image->rows = static_cast<int>(bitmap.rows);
    image->coverage.resize(static_cast<size_t>(bitmap.width) * bitmap.rows);
    // A negative pitch means the bottom row is stored first: of 10 rows, row 0 is then read from
    // stored row 9. Copying by width leaves out the padding between rows.
    const size_t pitch = static_cast<size_t>(bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch);
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const unsigned stored = bitmap.pitch >= 0 ? row : bitmap.rows - 1 - row;
        std::memcpy(image->coverage.data() + static_cast<size_t>(row) * bitmap.width,
                    bitmap.buffer + stored * pitch, bitmap.width);
    }
    return image;
}

}  // namespace

size_t GlyphCache::KeyHash::operator()(const Key& key) const {
    const size_t face = std::hash<const void*>()(key.face);
    return face ^ (static_cast<size_t>(key.glyph) * 0x9E3779B97F4A7C15ull) ^
           static_cast<size_t>(key.subpixelX * kSubpixelSteps + key.subpixelY);
}

const GlyphImage* GlyphCache::Get(FontFace& face, uint32_t glyph, int subpixelX, int subpixelY) {
    const Key key{&face, glyph, subpixelX, subpixelY};
    auto known = images_.find(key);
    if (known == images_.end()) {
        Entry entry{Render(face, glyph, subpixelX, subpixelY), period_};
        // Measured before the move below empties the entry.
        const size_t bytes = ImageBytes(entry.image.get());
        known = images_.emplace(key, std::move(entry)).first;
        bytes_ += bytes;
    }
    known->second.lastUse = period_;
    return known->second.image.get();
}

void GlyphCache::Trim() {
    // The period advances even when nothing has to go, so the next lookups get a new stamp.
    const uint64_t finished = period_++;
    // Images the redraw just finished did not use go first, then the rest.
    for (const bool keepRecent : {true, false}) {
        // Stops as soon as the budget is met. Within a pass the order is that of the map, not of
        // age.
        for (auto entry = images_.begin(); entry != images_.end() && bytes_ > budget_;) {
            if (keepRecent && entry->second.lastUse == finished) {
                ++entry;
                continue;
            }
            bytes_ -= ImageBytes(entry->second.image.get());
            entry = images_.erase(entry);
        }
    }
}
