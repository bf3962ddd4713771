#include "styled/styled_renderer.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "styled/styled_budget.h"

namespace {

// The styled renderers of the process, among which libass's cache budget
// is split: the instances of a burn share its memory.
std::atomic<int> gLiveRenderers{0};

// libass's message levels: font choices are told at this one; the levels
// above it are debugging chatter.
constexpr int kInfoLevel = 4;

// The script's height in the units the override style is read in: libass
// scales the style's sizes from a script 288 rows high.
constexpr double kOverrideScriptHeight = 288.0;

// Packs red, green, blue and alpha from the high byte down, where alpha 0 is opaque and 255
// invisible. Colour (255, 128, 0) at 50 percent gives alpha 127, so 0xFF80007F.
uint32_t AssColour(RgbColour colour, int transparencyPercent) {
    const int alpha = std::clamp(transparencyPercent, 0, 100) * 255 / 100;
    return (uint32_t{colour.red} << 24) | (uint32_t{colour.green} << 16) |
           (uint32_t{colour.blue} << 8) | static_cast<uint32_t>(alpha);
}

// The user's explicit look as libass's override style, and the parts of
// the script's styles it replaces. Margins are read in the script's own
// rows, `scriptHeight` (PlayResY) of them.
int OverrideStyle(const StyledSettings& settings, int scriptHeight, ASS_Style* style) {
    const LookOverride& look = settings.look;
    // Turns frame pixels into override rows: on a 1080-row frame, 30 pixels become 8.
    const double toScript = kOverrideScriptHeight / std::max(settings.frameHeight, 1);
    // Each bit tells libass to take a group of fields from this style; fields filled in without
    // their bit leave the script's own values in force.
    int bits = 0;
    style->ScaleX = 1.0;
    style->ScaleY = 1.0;
    style->Alignment = VALIGN_SUB | HALIGN_CENTER;
    style->BorderStyle = 1;
    // libass copies the name, null or not: it is set even when unused.
    style->FontName = const_cast<char*>(look.faceName.c_str());
    if (look.fontName) bits |= ASS_OVERRIDE_BIT_FONT_NAME;
    // 54 points are 72 pixels, which on a 1080-row frame become a size of 19.2.
    if (look.fontHeight) {
        // Points at 96 pixels per inch.
        style->FontSize = look.points * 96.0 / 72.0 * toScript;
        bits |= ASS_OVERRIDE_BIT_FONT_SIZE_FIELDS;
    }
    if (look.colours) {
        style->PrimaryColour = AssColour(look.text, look.transparency);
        style->SecondaryColour = style->PrimaryColour;
        style->OutlineColour = AssColour(look.outline, look.transparency);
        // The shadow colour starts half transparent and fades with the text: transparency 0 gives
        // 50 percent, 40 gives 70 and 100 gives 100.
        style->BackColour = AssColour(look.outline, 50 + look.transparency / 2);
        bits |= ASS_OVERRIDE_BIT_COLORS;
    }
    if (look.outlineWidth) {
        style->Outline = look.outlinePixels * toScript;
        style->Shadow = 0;
        bits |= ASS_OVERRIDE_BIT_BORDER;
    }
    if (look.attributes) {
        // The weight is reduced to a yes or no: 600 stays regular, 700 and above is bold.
        style->Bold = look.weight >= 700 ? 1 : 0;
        style->Italic = look.italic ? 1 : 0;
        bits |= ASS_OVERRIDE_BIT_ATTRIBUTES;
    }
    if (look.position) {
        // SetUp has already refused a frame height of 0, so the division is defined.
        const double toScriptRows = static_cast<double>(scriptHeight) / settings.frameHeight;
        // The margin is the distance from the frame's bottom up to textBottom. With 1080 frame
        // rows, textBottom 1000 and PlayResY 288, 80 rows become 21.33, rounded to 21. A
        // textBottom below the frame gives margin 0.
        style->MarginV = static_cast<int>(
            std::lround(std::max(settings.frameHeight - look.textBottom, 0) * toScriptRows));
        bits |= ASS_OVERRIDE_BIT_ALIGNMENT | ASS_OVERRIDE_BIT_MARGINS;
    }
    return bits;
}

// libass reads from a buffer it may change, ended by a zero byte.
std::vector<char> Writable(const std::string& text) {
    std::vector<char> bytes(text.begin(), text.end());
    bytes.push_back('\0');
    return bytes;
}

// libass takes these sizes as int; a larger size is capped, since a plain cast could turn
// negative.
int ClampedSize(size_t size) { return static_cast<int>(std::min<size_t>(size, INT_MAX)); }

// The coding a script's colours are meant for, by its YCbCr Matrix header;
// `target` itself for None, which keeps them as they are. A script without
// the header is read as studio-range BT.601, as libass's players read it.
ColourCoding ScriptCoding(ASS_YCbCrMatrix matrix, const ColourCoding& target) {
    switch (matrix) {
        case YCBCR_NONE:
            return target;
        case YCBCR_BT601_PC:
            return {YcbcrMatrix::kBt601, true};
        case YCBCR_BT709_TV:
            return {YcbcrMatrix::kBt709, false};
        case YCBCR_BT709_PC:
            return {YcbcrMatrix::kBt709, true};
        case YCBCR_SMPTE240M_TV:
            return {YcbcrMatrix::kSmpte240m, false};
        case YCBCR_SMPTE240M_PC:
            return {YcbcrMatrix::kSmpte240m, true};
        case YCBCR_FCC_TV:
            return {YcbcrMatrix::kFcc, false};
        case YCBCR_FCC_PC:
            return {YcbcrMatrix::kFcc, true};
        default:
            return {YcbcrMatrix::kBt601, false};
    }
}

RgbColour Recoded(RgbColour colour, const ColourCoding& from, const ColourCoding& to) {
    const uint8_t rgb[3] = {colour.red, colour.green, colour.blue};
    uint8_t out[3];
    RecodeRgb(rgb, from, to, out);
    return RgbColour{out[0], out[1], out[2]};
}

}  // namespace

StyledRenderer::StyledRenderer(FontWarnings::Sink warn) : warnings_(warn), warn_(std::move(warn)) {
    ++gLiveRenderers;
}

StyledRenderer::~StyledRenderer() { --gLiveRenderers; }

void StyledRenderer::ShareCaches() {
    const int shares = gLiveRenderers.load();
    if (shares == cacheShares_) return;
    cacheShares_ = shares;
    const AssCacheLimits limits = CacheLimitsFor(frameWidth_, frameHeight_, shares);
    ass_set_cache_limits(renderer_.get(), limits.glyphs, limits.bitmapMegabytes);
}

std::unique_ptr<StyledRenderer> StyledRenderer::Create(const StyledScript& script,
                                                       const StyledSettings& settings,
                                                       FontWarnings::Sink warn) {
    std::unique_ptr<StyledRenderer> renderer(new StyledRenderer(std::move(warn)));
    // On failure the half-built renderer is freed here, with whatever handles it had already
    // filled.
    if (!renderer->SetUp(script, settings)) return nullptr;
    return renderer;
}

void StyledRenderer::OnMessage(int level, const char* format, va_list args, void* data) {
    if (level > kInfoLevel) return;
    // A longer message is cut to 1023 bytes and still ends in a zero byte.
    char text[1024];
    std::vsnprintf(text, sizeof(text), format, args);
    static_cast<StyledRenderer*>(data)->warnings_.Message(text);
}

bool StyledRenderer::SetUp(const StyledScript& script, const StyledSettings& settings) {
    if (settings.frameWidth <= 0 || settings.frameHeight <= 0) return false;
    whiteLevel_ = settings.whiteLevel;
    frameWidth_ = settings.frameWidth;
    frameHeight_ = settings.frameHeight;
    library_.reset(ass_library_init());
    if (!library_) return false;
    ass_set_message_cb(library_.get(), &StyledRenderer::OnMessage, this);
    ass_set_extract_fonts(library_.get(), 1);
    if (!settings.fontsDir.empty()) ass_set_fonts_dir(library_.get(), settings.fontsDir.c_str());
    for (const FontBlob& font : script.fonts) {
        ass_add_font(library_.get(), font.name.c_str(), font.bytes.data(),
                     ClampedSize(font.bytes.size()));
    }
    renderer_.reset(ass_renderer_init(library_.get()));
    if (!renderer_) return false;
    ass_set_frame_size(renderer_.get(), settings.frameWidth, settings.frameHeight);
    ass_set_storage_size(
        renderer_.get(), settings.storageWidth > 0 ? settings.storageWidth : settings.frameWidth,
        settings.storageHeight > 0 ? settings.storageHeight : settings.frameHeight);
    // libass widens glyphs by the ratio it is given; frame pixels shown wider
    // than tall need glyphs narrowed by as much to look right on screen.
    if (settings.pixelAspect > 0) ass_set_pixel_aspect(renderer_.get(), 1.0 / settings.pixelAspect);
    ass_set_fonts(renderer_.get(), nullptr, nullptr, ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
    if (!ReadTrack(script)) return false;
    // Configure's messages may go unseen (a host can silence them): what was
    // clamped is told when drawing starts.
    if (warn_)
        ClampToBudget(track_.get(), [this](const std::string& text) { clamped_.push_back(text); });
    else
        ClampToBudget(track_.get(), nullptr);
    if (settings.look.Any()) {
        ASS_Style style{};
        const int bits = OverrideStyle(settings, track_->PlayResY, &style);
        ass_set_selective_style_override(renderer_.get(), &style);
        ass_set_selective_style_override_enabled(renderer_.get(), bits);
    }
    return true;
}

bool StyledRenderer::ReadTrack(const StyledScript& script) {
    std::vector<char> text = Writable(script.text);
    if (script.events.empty()) {
        track_.reset(ass_read_memory(library_.get(), text.data(), text.size() - 1, nullptr));
        return track_ != nullptr;
    }
    track_.reset(ass_new_track(library_.get()));
    if (!track_) return false;
    // Each event comes once, read in one pass; a file made of copies of a
    // clip repeats its read orders, and those events are not duplicates.
    ass_set_check_readorder(track_.get(), 0);
    ass_process_codec_private(track_.get(), text.data(), ClampedSize(text.size() - 1));
    for (const StyledEvent& event : script.events) {
        std::vector<char> line = Writable(event.line);
        ass_process_chunk(track_.get(), line.data(), ClampedSize(line.size() - 1), event.start,
                          event.duration);
    }
    return true;
}

const std::vector<SubtitleImage>& StyledRenderer::Render(int64_t time, const ColourCoding& target,
                                                         bool* changed) {
    ShareCaches();
    for (const std::string& text : clamped_) warn_(text);
    clamped_.clear();
    int change = 0;
    const ASS_Image* image = ass_render_frame(renderer_.get(), track_.get(), time, &change);
    *changed = change != 0 || target != lastTarget_;
    lastTarget_ = target;
    images_.clear();
    const ColourCoding script = ScriptCoding(track_->YCbCrMatrix, target);
    for (; image; image = image->next) {
        if (image->w <= 0 || image->h <= 0) continue;
        const RgbColour colour{static_cast<uint8_t>(image->color >> 24),
                               static_cast<uint8_t>(image->color >> 16),
                               static_cast<uint8_t>(image->color >> 8)};
        images_.push_back(SubtitleImage{SubtitleImageKind::kAlphaMask, image->dst_x, image->dst_y,
                                        image->w, image->h, image->stride, image->bitmap,
                                        Recoded(AtLevel(colour, whiteLevel_), script, target),
                                        255 - static_cast<int32_t>(image->color & 0xFF)});
    }
    return images_;
}
