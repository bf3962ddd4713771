/*
 * Turns UTF-16 text into placed glyphs, ordered from left to right as they are seen. ShapeText
 * gets directional runs from ICU, Itemise cuts each run into stretches of one face and one script,
 * and ShapeItem gives each stretch to HarfBuzz and appends its glyphs to the result. The width of
 * the ShapedText serves as the pen, so items must be shaped in the order they take on the line.
 * Run, item and cluster offsets count code units of the text given to ShapeText.
 */
#include "platform/text_shaper.h"

#include <unicode/ubidi.h>

#include <memory>
#include <mutex>

#include "platform/font_face.h"
#include "platform/gdi_font.h"
#include "platform/utf16_text.h"

namespace {

struct UBiDiDeleter {
    void operator()(UBiDi* bidi) const { ubidi_close(bidi); }
};
using UBiDiPtr = std::unique_ptr<UBiDi, UBiDiDeleter>;

// A stretch of text in one direction.
struct DirectionalRun {
    size_t begin = 0;
    size_t end = 0;
    bool rightToLeft = false;
};

// A stretch of a directional run drawn with one face in one script.
struct ShapingItem {
    size_t begin = 0;
    size_t end = 0;
    // Borrowed from the GdiFont that FaceFor was called on.
    FontFace* face = nullptr;
    hb_script_t script = HB_SCRIPT_INVALID;  // invalid: none seen yet
};

// The language a script is written in most, for the fonts' language
// systems; "und" (the fonts' defaults) where the script serves several
// languages alike, as Han does.
struct ScriptLanguage {
    hb_script_t script;
    const char* tag;
};
constexpr ScriptLanguage kScriptLanguages[] = {
    {HB_SCRIPT_ARABIC, "ar"},    {HB_SCRIPT_ARMENIAN, "hy"},   {HB_SCRIPT_BENGALI, "bn"},
    {HB_SCRIPT_CYRILLIC, "ru"},  {HB_SCRIPT_DEVANAGARI, "hi"}, {HB_SCRIPT_ETHIOPIC, "am"},
    {HB_SCRIPT_GEORGIAN, "ka"},  {HB_SCRIPT_GREEK, "el"},      {HB_SCRIPT_GUJARATI, "gu"},
    {HB_SCRIPT_GURMUKHI, "pa"},  {HB_SCRIPT_HANGUL, "ko"},     {HB_SCRIPT_HEBREW, "he"},
    {HB_SCRIPT_HIRAGANA, "ja"},  {HB_SCRIPT_KANNADA, "kn"},    {HB_SCRIPT_KATAKANA, "ja"},
    {HB_SCRIPT_KHMER, "km"},     {HB_SCRIPT_LAO, "lo"},        {HB_SCRIPT_LATIN, "en"},
    {HB_SCRIPT_MALAYALAM, "ml"}, {HB_SCRIPT_MYANMAR, "my"},    {HB_SCRIPT_ORIYA, "or"},
    {HB_SCRIPT_SINHALA, "si"},   {HB_SCRIPT_TAMIL, "ta"},      {HB_SCRIPT_TELUGU, "te"},
    {HB_SCRIPT_THAI, "th"},      {HB_SCRIPT_TIBETAN, "bo"},
};
constexpr size_t kLanguageCount = sizeof(kScriptLanguages) / sizeof(kScriptLanguages[0]);

// HarfBuzz's languages and Unicode functions, made once for the process
// before any shaping: their lazy first use is not meant for several threads.
struct ShapingTables {
    hb_unicode_funcs_t* unicode = nullptr;
    hb_language_t undetermined = HB_LANGUAGE_INVALID;
    // Entry i belongs to kScriptLanguages[i]; LanguageOf relies on the two arrays keeping the same
    // order.
    hb_language_t languages[kLanguageCount] = {};
};

const ShapingTables& Tables() {
    static ShapingTables tables;
    static std::once_flag once;
    // Threads that arrive during the first call wait for it to finish; afterwards the tables are
    // only read, so no further locking is needed.
    std::call_once(once, [] {
        tables.unicode = hb_unicode_funcs_get_default();
        // A length of -1 tells HarfBuzz that the string ends at its zero byte.
        tables.undetermined = hb_language_from_string("und", -1);
        for (size_t i = 0; i < kLanguageCount; ++i) {
            tables.languages[i] = hb_language_from_string(kScriptLanguages[i].tag, -1);
        }
    });
    return tables;
}

hb_language_t LanguageOf(hb_script_t script) {
    const ShapingTables& tables = Tables();
    for (size_t i = 0; i < kLanguageCount; ++i) {
        if (kScriptLanguages[i].script == script) return tables.languages[i];
    }
    // Reached for scripts without an entry, Han and HB_SCRIPT_COMMON among them.
    return tables.undetermined;
}

// Characters of these scripts, such as digits, spaces and most punctuation, go with any script and
// so never force a new item by script alone.
bool IsNeutralScript(hb_script_t script) {
    return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED ||
           script == HB_SCRIPT_UNKNOWN;
}

// Format characters count as marks here, so a zero width joiner stays in the item of the letter
// before it.
bool IsMark(hb_unicode_general_category_t category) {
    return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_FORMAT;
}

// In ICU an even level is left to right and an odd one right to left. UBIDI_DEFAULT_LTR makes ICU
// take the level from the first strong character, or left to right if there is none.
UBiDiLevel ParagraphLevel(ParagraphDirection direction) {
    switch (direction) {
        case ParagraphDirection::LeftToRight:
            return 0;
        case ParagraphDirection::RightToLeft:
            return 1;
        case ParagraphDirection::FromText:
            break;
    }
    return UBIDI_DEFAULT_LTR;
}

// The visual runs of the Unicode bidirectional algorithm, left to right.
std::vector<DirectionalRun> VisualRuns(std::u16string_view text, ParagraphDirection direction) {
    // The fallback when ICU fails: the text is still shaped, as a single left to right run,
    // instead of disappearing.
    const DirectionalRun whole{0, text.size(), false};
    UErrorCode status = U_ZERO_ERROR;
    const auto length = static_cast<int32_t>(text.size());
    // The length reserves memory for the text up front; a run count of 0 lets ICU allocate for
    // runs as needed.
    UBiDiPtr bidi(ubidi_openSized(length, 0, &status));
    if (U_FAILURE(status)) {
        return {whole};
    }
    // ICU keeps a pointer to the text instead of copying it, so the text must stay in place until
    // the runs have been read.
    ubidi_setPara(bidi.get(), text.data(), length, ParagraphLevel(direction), nullptr, &status);
    const int32_t count = ubidi_countRuns(bidi.get(), &status);
    // One check covers both calls, since ICU functions do nothing when handed a status that
    // already reports a failure.
    if (U_FAILURE(status)) {
        return {whole};
    }
    std::vector<DirectionalRun> runs;
    for (int32_t i = 0; i < count; ++i) {
        int32_t start = 0;
        int32_t runLength = 0;
        const UBiDiDirection runDirection = ubidi_getVisualRun(bidi.get(), i, &start, &runLength);
        // Start and length are in text order, even though the runs themselves arrive in visual
        // order.
        runs.push_back(DirectionalRun{static_cast<size_t>(start),
                                      static_cast<size_t>(start + runLength),
                                      runDirection == UBIDI_RTL});
    }
    return runs;
}

// A mark the item's face lacks: the base and its marks move together to a
// face that has both, or, when none has, the mark gets its own item.
void AttachForeignMark(GdiFont& font, std::vector<ShapingItem>& items, size_t baseStart,
                       char32_t base, char32_t mark, size_t end) {
    ShapingItem& current = items.back();
    FontFace* face = &font.FaceFor(mark);
    if (!face->HasChar(base)) {
        items.push_back(ShapingItem{current.end, end, face, current.script});
        return;
    }
    // The item holds nothing but this base and its marks, so it can change face as a whole without
    // splitting.
    if (baseStart == current.begin) {
        current.face = face;
        current.end = end;
        return;
    }
    current.end = baseStart;
    items.push_back(ShapingItem{baseStart, end, face, current.script});
}

// Splits a run where the face or the script changes. Marks stay with their
// base, and punctuation with the item before it when its face has it.
std::vector<ShapingItem> Itemise(GdiFont& font, std::u16string_view text,
                                 const DirectionalRun& run) {
    hb_unicode_funcs_t* unicode = Tables().unicode;
    std::vector<ShapingItem> items;
    // Start and value of the latest character that is not a mark, kept so that AttachForeignMark
    // can move it together with its marks.
    size_t baseStart = run.begin;
    char32_t base = 0;
    for (size_t i = run.begin; i < run.end;) {
        const size_t start = i;
        // Moves i past the character, which may take two code units; after this, i is the
        // exclusive end of the character.
        const char32_t c = NextCodePoint(text, i);
        const hb_script_t script = hb_unicode_script(unicode, c);
        ShapingItem* current = items.empty() ? nullptr : &items.back();
        // A mark that opens the run has no item to join, so it falls through and is treated as a
        // base.
        if (current && IsMark(hb_unicode_general_category(unicode, c))) {
            if (current->face->HasChar(c)) {
                current->end = i;
            } else {
                AttachForeignMark(font, items, baseStart, base, c, i);
            }
            continue;
        }
        baseStart = start;
        base = c;
        const bool neutral = IsNeutralScript(script);
        // Tested before FaceFor is asked, so a space or comma stays in the current face even if
        // the font would choose another for it.
        if (current && neutral && current->face->HasChar(c)) {
            current->end = i;
            continue;
        }
        FontFace* face = &font.FaceFor(c);
        // An item that has seen only neutral characters accepts any script. In "(a" the bracket
        // opens an item with no script; if the letter uses the same face it joins, and the item
        // becomes Latin.
        const bool sameScript = neutral || current == nullptr ||
                                current->script == HB_SCRIPT_INVALID || current->script == script;
        if (current && current->face == face && sameScript) {
            current->end = i;
            // Neutral characters must not overwrite the script that the item has already taken
            // from a letter.
            if (!neutral) {
                current->script = script;
            }
            continue;
        }
        items.push_back(ShapingItem{start, i, face, neutral ? HB_SCRIPT_INVALID : script});
    }
    return items;
}

// The C0 controls, DEL and the C1 controls, that is 00 to 1F and 7F to 9F.
bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// Control characters have no glyphs: a tab shows as a space, the others
// as nothing.
bool ReplaceControl(const FontFace& face, char16_t c, PlacedGlyph& glyph) {
    hb_codepoint_t space = 0;
    // A face without a space glyph makes a tab vanish like the other controls.
    if (c != u'\t' || !hb_font_get_nominal_glyph(face.Shaper(), ' ', &space)) {
        return false;
    }
    glyph.glyph = space;
    glyph.advance = hb_font_get_glyph_h_advance(face.Shaper(), space);
    return true;
}

void ShapeItem(GdiFont& font, std::u16string_view text, const ShapingItem& item, bool rightToLeft,
               ShapedText& out) {
    hb_buffer_t* buffer = font.ShapingBuffer();
    // The font's buffer is reused for each item, so direction, script and language have to be set
    // again below. The glyph arrays read from it are valid only until it is changed.
    hb_buffer_clear_contents(buffer);
    // HarfBuzz receives the whole text with the item as a window in it, so letters at the item's
    // edges can join according to their neighbours. It also makes clusters index the whole text.
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.data()),
                        static_cast<int>(text.size()), static_cast<unsigned>(item.begin),
                        static_cast<int>(item.end - item.begin));
    hb_buffer_set_direction(buffer, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    // Set, never guessed: a guess would take the language from the process
    // locale.
    const hb_script_t script = item.script == HB_SCRIPT_INVALID ? HB_SCRIPT_COMMON : item.script;
    hb_buffer_set_script(buffer, script);
    hb_buffer_set_language(buffer, LanguageOf(script));
    hb_shape(item.face->Shaper(), buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    for (unsigned i = 0; i < count; ++i) {
        PlacedGlyph glyph;
        glyph.face = item.face;
        glyph.glyph = infos[i].codepoint;
        glyph.cluster = infos[i].cluster;
        // The offset shifts only this glyph, a mark over its base for instance; the pen itself
        // moves by the advance.
        glyph.x = out.width + positions[i].x_offset;
        glyph.y = positions[i].y_offset;
        glyph.advance = positions[i].x_advance;
        const char16_t source = text[glyph.cluster];
        // The cluster leads back to the source character. A dropped control adds neither a glyph
        // nor width, whatever the face would show for it.
        if (IsControl(source) && !ReplaceControl(*item.face, source, glyph)) {
            continue;
        }
        // Emboldening widens glyphs that take up room. Those with no advance, usually combining
        // marks, are left alone so they add no gap after their base.
        if (glyph.advance != 0) {
            glyph.advance += item.face->BoldStrength();
        }
        out.width += glyph.advance;
        out.glyphs.push_back(glyph);
    }
}

}  // namespace

ParagraphDirection DirectionOf(std::u16string_view text) {
    const UBiDiDirection direction =
        ubidi_getBaseDirection(text.data(), static_cast<int32_t>(text.size()));
    // Text without a strong character, such as digits alone, has a neutral direction and counts as
    // left to right.
    return direction == UBIDI_RTL ? ParagraphDirection::RightToLeft
                                  : ParagraphDirection::LeftToRight;
}

ShapedText ShapeText(GdiFont& font, std::u16string_view text, ParagraphDirection direction) {
    ShapedText shaped;
    // Empty text yields no glyphs and a width of 0 without calling ICU or HarfBuzz.
    if (text.empty()) {
        return shaped;
    }
    for (const DirectionalRun& run : VisualRuns(text, direction)) {
        const std::vector<ShapingItem> items = Itemise(font, text, run);
        if (run.rightToLeft) {
            // Itemise lists items in text order, but the last one of a right to left run stands
            // leftmost. Within an item HarfBuzz already returns right to left glyphs in visual
            // order, so only the items are reversed.
            for (auto item = items.rbegin(); item != items.rend(); ++item) {
                ShapeItem(font, text, *item, true, shaped);
            }
        } else {
            for (const ShapingItem& item : items) {
                ShapeItem(font, text, item, false, shaped);
            }
        }
    }
    return shaped;
}
