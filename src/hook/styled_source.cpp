/*
 * Turns a subtitle file or a media track's script into UTF-8 text for the styled renderer, and
 * packs the look options the user gave into a LookOverride. Both script readers pass their bytes
 * through ScriptText, which picks the conversion from the encoding the manager settled on, so the
 * manager must have loaded the same source first. Results go into the caller's StyledScript, and a
 * reader that returns false has not touched it.
 */
#include "hook/styled_source.h"

#include <climits>
#include <string>

#include "platform/codepage.h"
#include "platform/utf16_text.h"
#include "subtitle/subtitle_file_bytes.h"
#include "subtitle/xc_subtitle_manager.h"

namespace {

// Starts at byte 2, past the place of the byte-order mark, and drops an odd last byte. FF FE 41 00
// gives the single unit 0x0041.
std::string Utf16LeToUtf8(const std::string& bytes) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        units.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                              static_cast<uint8_t>(bytes[i + 1]) << 8));
    }
    return Utf16ToUtf8(units);
}

std::string CodePageToUtf8(UINT codePage, const std::string& bytes) {
    // The conversion call takes its length as an int and fails on length 0, so both cases end here
    // with an empty string.
    if (bytes.empty() || bytes.size() > INT_MAX) return std::string();
    const int length = static_cast<int>(bytes.size());
    // With no buffer the call returns the number of units needed; the second call fills a buffer
    // of exactly that size.
    const int units = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
    if (units <= 0) return std::string();
    std::u16string wide(static_cast<size_t>(units), u'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), length, wide.data(), units);
    return Utf16ToUtf8(wide);
}

RgbColour Colour(int red, int green, int blue) {
    return RgbColour{static_cast<uint8_t>(red & 0xFF), static_cast<uint8_t>(green & 0xFF),
                     static_cast<uint8_t>(blue & 0xFF)};
}

// Text of a script that `manager` has loaded, as UTF-8.
std::string ScriptText(std::string bytes, const xcSubtitleManager& manager) {
    if (manager.isUtf16) return Utf16LeToUtf8(bytes);
    if (manager.TextCodePage() == CP_UTF8) return bytes;
    return CodePageToUtf8(manager.TextCodePage(), bytes);
}

}  // namespace

bool ReadStyledScript(const char* path, const xcSubtitleManager& manager, StyledScript* script) {
    std::string bytes;
    if (!path || !ReadSubtitleFile(path, bytes)) return false;
    // A script that cannot be decoded still counts as read: its text is then empty.
    script->text = ScriptText(std::move(bytes), manager);
    return true;
}

bool TrackStyledScript(const LoadedTrack& loaded, const xcSubtitleManager& manager,
                       StyledScript* script) {
    const SubtitleDocument* document = loaded.source->GetText();
    if (!document || document->syntax != SubtitleDocument::Syntax::kAss) return false;
    // The events go to libass as the track gives them, with their times in
    // milliseconds.
    script->text = ScriptText(document->header, manager);
    script->events.reserve(document->entries.size());
    // libass takes a duration, not an end: an entry from 1000 to 3500 ms is stored as 1000 and
    // 2500.
    for (const TimedEntry& entry : document->entries)
        script->events.push_back(
            {entry.startMs, entry.endMs - entry.startMs, ScriptText(entry.text, manager)});
    for (const AttachedFont& font : loaded.fonts) script->fonts.push_back({font.name, font.data});
    return true;
}

LookOverride ExplicitLook(const PluginOptionValues& options, const GivenPluginOptions& given) {
    LookOverride look;
    look.fontName = given.fn && options.fn;
    if (look.fontName) look.faceName = options.fn;
    look.fontHeight = given.fh;
    look.points = options.fh;
    // One given channel or -alpha switches on the whole set, so the channels not given come in
    // with their parsed option values.
    look.colours =
        given.fr || given.fg || given.fb || given.lr || given.lg || given.lb || given.alpha;
    look.text = Colour(options.fr, options.fg, options.fb);
    look.outline = Colour(options.lr, options.lg, options.lb);
    look.transparency = options.alpha >= 0 && options.alpha <= 100 ? options.alpha : 0;
    look.outlineWidth = given.lwidth;
    look.outlinePixels = options.lwidth;
    look.attributes = given.italic || given.fw;
    look.italic = (options.italic & 0xFF) != 0;
    look.weight = options.fw;
    look.position = given.fy;
    look.textBottom = options.fy;
    return look;
}
