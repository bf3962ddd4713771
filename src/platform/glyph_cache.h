#pragma once
// Rendered glyph coverage, kept per font so that redrawing a text renders
// each glyph at each sub-pixel position once.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class FontFace;

// Coverage 0 to 255, rows top first; left and top place it relative to the
// glyph origin (top counts upwards from the baseline).
struct GlyphImage {
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> coverage;
};

// Glyph origins are rounded to this fraction of a pixel.
constexpr int kSubpixelSteps = 4;

// Bytes of coverage a font keeps between redraws.
constexpr size_t kGlyphCacheBudget = 16 << 20;

// Lookups only add: an image handed out stays valid until the next Trim,
// which the renderer calls between redraws.
class GlyphCache {
  public:
    explicit GlyphCache(size_t budget = kGlyphCacheBudget) : budget_(budget) {}

    // The glyph rendered with its origin moved right by subpixelX and up by
    // subpixelY steps (0 to kSubpixelSteps - 1); null when it cannot be
    // rendered.
    const GlyphImage* Get(FontFace& face, uint32_t glyph, int subpixelX, int subpixelY);

    // Ends a period of lookups: while the images exceed the budget, drops
    // those the period did not use, then the others. Allocates nothing.
    void Trim();

    // Bytes the kept images take.
    size_t Bytes() const { return bytes_; }

  private:
    struct Key {
        const FontFace* face;
        uint32_t glyph;
        int subpixelX;
        int subpixelY;
        bool operator==(const Key& other) const {
            return face == other.face && glyph == other.glyph && subpixelX == other.subpixelX &&
                   subpixelY == other.subpixelY;
        }
    };
    struct KeyHash {
        size_t operator()(const Key& key) const;
    };

    struct Entry {
        std::unique_ptr<GlyphImage> image;  // null: the glyph cannot be rendered
        uint64_t lastUse = 0;               // the period of the last lookup
    };

    size_t budget_;
    std::unordered_map<Key, Entry, KeyHash> images_;
    size_t bytes_ = 0;
    uint64_t period_ = 0;
};
