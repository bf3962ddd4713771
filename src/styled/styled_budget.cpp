#include "styled/styled_budget.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The largest effective font size, in script rows: 4 PlayResY rows are 4
// frame heights once libass scales the script to the frame.
constexpr double kMostFontHeights = 4.0;
// \fscx and \fscy, as fractions (10000 %).
constexpr double kMostScale = 100.0;
constexpr int kLeastPlayRes = 16;
// What libass draws at most: larger values draw as these.
constexpr double kMostBlur = 100.0;
constexpr double kMostBe = 127.0;
// The script libass assumes when it names no size.
constexpr int kDefaultPlayResX = 384;
constexpr int kDefaultPlayResY = 288;
// Events and styles named in warnings; the rest are counted.
constexpr int kMostNamed = 5;

// libass's cache budget for the whole burn: 32 bytes of bitmap cache per
// frame pixel (about 64 MB at 1080p) within these bounds, and its usual
// glyph count; each instance gets its share, and no less than the floor.
constexpr long long kBitmapBytesPerPixel = 32;
constexpr int kLeastBitmapMegabytes = 8;
constexpr int kMostBitmapMegabytes = 256;
constexpr int kGlyphBudget = 10000;
constexpr int kLeastGlyphs = 500;

std::string Number(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    std::string number(text, result.ptr);
    while (!number.empty() && number.back() == '0') number.pop_back();
    if (!number.empty() && number.back() == '.') number.pop_back();
    return number;
}

// A decimal number as libass reads one in a tag (spaces, a sign, digits, a
// fraction, an exponent), whatever the locale; its end in *end.
bool ParseNumber(const std::string& text, size_t at, size_t* end, double* value) {
    size_t i = at;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t digits = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && text[i] == '.') ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == digits || (i == digits + 1 && text[digits] == '.')) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t e = i + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
        if (e < text.size() && std::isdigit(static_cast<unsigned char>(text[e]))) {
            while (e < text.size() && std::isdigit(static_cast<unsigned char>(text[e]))) ++e;
            i = e;
        }
    }
    // from_chars takes no leading '+'.
    const size_t from = text[start] == '+' ? start + 1 : start;
    if (std::from_chars(text.data() + from, text.data() + i, *value).ec != std::errc())
        return false;
    *end = i;
    return true;
}

bool StartsWith(const std::string& text, size_t at, const char* prefix) {
    return text.compare(at, std::strlen(prefix), prefix) == 0;
}

// The script size libass works with, as it fills in a missing one.
void EffectivePlayRes(const ASS_Track& track, int* x, int* y) {
    *x = track.PlayResX;
    *y = track.PlayResY;
    if (*x <= 0 && *y <= 0) {
        *x = kDefaultPlayResX;
        *y = kDefaultPlayResY;
    } else if (*y <= 0) {
        *y = *x == 1280 ? 1024 : std::max(1, static_cast<int>(*x * 3LL / 4));
    } else if (*x <= 0) {
        *x = *y == 1024 ? 1280 : std::max(1, static_cast<int>(*y * 4LL / 3));
    }
}

const ASS_Style* StyleNamed(const ASS_Track& track, const std::string& name) {
    for (int i = 0; i < track.n_styles; ++i)
        if (track.styles[i].Name && name == track.styles[i].Name) return &track.styles[i];
    return nullptr;
}

// The override tags of one event's text, rewritten where they ask for more
// than the budget; what changed in `changes`.
class EventClamp {
  public:
    EventClamp(const ASS_Track& track, const ASS_Style* style, double mostSize)
        : track_(track), eventStyle_(style), mostSize_(mostSize) {
        Reset(style);
    }

    std::string Rewrite(const std::string& text) {
        std::string out;
        out.reserve(text.size());
        bool inBlock = false;
        for (size_t i = 0; i < text.size();) {
            const char c = text[i];
            out += c;
            ++i;
            if (c == '{') inBlock = true;
            if (c == '}') inBlock = false;
            if (inBlock && c == '\\') i = Tag(text, i, out);
        }
        return out;
    }

    const std::vector<std::string>& changes() const { return changes_; }

  private:
    void Reset(const ASS_Style* style) {
        size_ = style && style->FontSize > 0 ? style->FontSize : 18.0;
        scaleX_ = style ? style->ScaleX : 1.0;
        scaleY_ = style ? style->ScaleY : 1.0;
        mostSeenSize_ = size_;
        mostSeenScaleX_ = scaleX_;
        mostSeenScaleY_ = scaleY_;
    }

    // The tag at `at` (after its backslash); where copying goes on.
    size_t Tag(const std::string& text, size_t at, std::string& out) {
        if (StartsWith(text, at, "fscx")) return Scale(text, at, "fscx", out, false);
        if (StartsWith(text, at, "fscy")) return Scale(text, at, "fscy", out, true);
        if (StartsWith(text, at, "fsc")) {
            scaleX_ = StyleScale(false);
            scaleY_ = StyleScale(true);
            return at;
        }
        if (StartsWith(text, at, "fsp")) return at;
        if (StartsWith(text, at, "fs+") || StartsWith(text, at, "fs-"))
            return RelativeSize(text, at, out);
        if (StartsWith(text, at, "fs")) return Size(text, at, out);
        if (StartsWith(text, at, "blur")) return Capped(text, at, "blur", kMostBlur, out);
        if (StartsWith(text, at, "be")) return Capped(text, at, "be", kMostBe, out);
        if (StartsWith(text, at, "r")) {
            size_t end = at + 1;
            while (end < text.size() && text[end] != '\\' && text[end] != '}') ++end;
            const ASS_Style* named = StyleNamed(track_, text.substr(at + 1, end - at - 1));
            Reset(named ? named : eventStyle_);
        }
        return at;
    }

    // Copies tag `name` and its number, or the clamped number in its place.
    size_t Copy(const std::string& text, size_t at, const char* name, double value, double clamped,
                size_t end, std::string& out, const char* why) {
        out += name;
        const size_t from = at + std::strlen(name);
        if (clamped == value) {
            out.append(text, from, end - from);
        } else {
            out += Number(clamped);
            changes_.push_back("\\" + std::string(name) + text.substr(from, end - from) +
                               " is drawn as \\" + name + Number(clamped) + " (" + why + ")");
        }
        return end;
    }

    size_t Scale(const std::string& text, size_t at, const char* name, std::string& out,
                 bool vertical) {
        double& scale = vertical ? scaleY_ : scaleX_;
        double& mostSeen = vertical ? mostSeenScaleY_ : mostSeenScaleX_;
        size_t end = 0;
        double percent = 0;
        if (!ParseNumber(text, at + 4, &end, &percent)) {
            scale = StyleScale(vertical);
            return at;
        }
        double clamped = std::min(percent, kMostScale * 100);
        const char* why = "a scale of at most 10000 %";
        // A glyph as wide as it may be tall is the bound across too: libass
        // draws all of a line, also what falls outside the frame.
        if (clamped / 100 * mostSeenSize_ > mostSize_) {
            clamped = mostSize_ / mostSeenSize_ * 100;
            why = "a font at most 4 times the frame height";
        }
        scale = std::max(clamped / 100, 0.0);
        mostSeen = std::max(mostSeen, scale);
        return Copy(text, at, name, percent, clamped, end, out, why);
    }

    double StyleScale(bool vertical) const {
        if (!eventStyle_) return 1.0;
        return vertical ? eventStyle_->ScaleY : eventStyle_->ScaleX;
    }

    // The largest size a font may take with the scales seen.
    double SizeBound() const {
        return mostSize_ / std::max({mostSeenScaleX_, mostSeenScaleY_, 1e-9});
    }

    void TakeSize(double size) {
        size_ = size > 0 ? size : (eventStyle_ ? eventStyle_->FontSize : 18.0);
        mostSeenSize_ = std::max(mostSeenSize_, size_);
    }

    size_t Size(const std::string& text, size_t at, std::string& out) {
        size_t end = 0;
        double size = 0;
        if (!ParseNumber(text, at + 2, &end, &size)) return at;
        const double clamped = std::min(size, SizeBound());
        TakeSize(clamped);
        return Copy(text, at, "fs", size, clamped, end, out,
                    "a font at most 4 times the frame height");
    }

    // \fs+N and \fs-N change the size by N tenths of itself.
    size_t RelativeSize(const std::string& text, size_t at, std::string& out) {
        const bool up = text[at + 2] == '+';
        size_t end = 0;
        double tenths = 0;
        if (!ParseNumber(text, at + 3, &end, &tenths)) return at;
        const double factor = up ? 1 + tenths / 10 : 1 - tenths / 10;
        const double bound = SizeBound();
        double clamped = tenths;
        if (size_ * factor > bound) clamped = (up ? bound / size_ - 1 : 1 - bound / size_) * 10;
        TakeSize(size_ * (up ? 1 + clamped / 10 : 1 - clamped / 10));
        return Copy(text, at, up ? "fs+" : "fs-", tenths, clamped, end, out,
                    "a font at most 4 times the frame height");
    }

    size_t Capped(const std::string& text, size_t at, const char* name, double most,
                  std::string& out) {
        size_t end = 0;
        double value = 0;
        if (!ParseNumber(text, at + std::strlen(name), &end, &value)) return at;
        return Copy(text, at, name, value, std::min(value, most), end, out,
                    "the most libass draws");
    }

    const ASS_Track& track_;
    const ASS_Style* eventStyle_;
    const double mostSize_;
    double size_ = 0;
    double scaleX_ = 1;
    double scaleY_ = 1;
    // The largest size and scales the event has asked for since the last
    // reset: an animation passes through every mix of them.
    double mostSeenSize_ = 0;
    double mostSeenScaleX_ = 1;
    double mostSeenScaleY_ = 1;
    std::vector<std::string> changes_;
};

std::string TimeText(long long ms) {
    const long long centis = std::max(ms, 0LL) / 10;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%02lld", centis / 360000,
                  centis / 6000 % 60, centis / 100 % 60, centis % 100);
    return text;
}

// One warning per thing clamped, the first kMostNamed of them by name.
class ClampWarnings {
  public:
    explicit ClampWarnings(const BudgetWarning& warn) : warn_(warn) {}
    ~ClampWarnings() {
        if (warn_ && unnamed_ > 0)
            warn_("styled subtitles: " + std::to_string(unnamed_) +
                  " more events or styles are clamped likewise");
    }
    ClampWarnings(const ClampWarnings&) = delete;
    ClampWarnings& operator=(const ClampWarnings&) = delete;

    void Tell(const std::string& what, const std::vector<std::string>& changes) {
        if (!warn_ || changes.empty()) return;
        if (named_ == kMostNamed) {
            ++unnamed_;
            return;
        }
        ++named_;
        std::string text = "styled subtitles: " + what + ": " + changes.front();
        if (changes.size() > 1) text += ", and " + std::to_string(changes.size() - 1) + " more";
        warn_(text);
    }

  private:
    const BudgetWarning& warn_;
    int named_ = 0;
    int unnamed_ = 0;
};

void ClampPlayRes(ASS_Track* track, ClampWarnings& warnings) {
    if (track->PlayResX >= kLeastPlayRes && track->PlayResY >= kLeastPlayRes) return;
    if (track->PlayResX == 0 && track->PlayResY == 0) return;
    int x = 0, y = 0;
    EffectivePlayRes(*track, &x, &y);
    const int clampedX = std::max(x, kLeastPlayRes);
    const int clampedY = std::max(y, kLeastPlayRes);
    if (clampedX != x || clampedY != y)
        warnings.Tell("the script",
                      {"PlayResX " + std::to_string(x) + " and PlayResY " + std::to_string(y) +
                       " are drawn as " + std::to_string(clampedX) + " and " +
                       std::to_string(clampedY) + " (a script at least 16 rows and columns)"});
    track->PlayResX = clampedX;
    track->PlayResY = clampedY;
}

void ClampStyle(ASS_Style* style, double mostSize, ClampWarnings& warnings) {
    std::vector<std::string> changes;
    const auto clamp = [&](double* value, double most, const char* name, double shown) {
        if (!(*value > most)) return;
        changes.push_back(std::string(name) + " " + Number(*value * shown) + " is drawn as " +
                          Number(most * shown));
        *value = most;
    };
    clamp(&style->ScaleX, kMostScale, "ScaleX", 100);
    clamp(&style->ScaleY, kMostScale, "ScaleY", 100);
    clamp(&style->FontSize, mostSize / std::max({style->ScaleX, style->ScaleY, 1e-9}), "Fontsize",
          1);
    warnings.Tell(std::string("style '") + (style->Name ? style->Name : "") + "'", changes);
}

}  // namespace

void ClampToBudget(ASS_Track* track, const BudgetWarning& warn) {
    if (!track) return;
    ClampWarnings warnings(warn);
    ClampPlayRes(track, warnings);
    int x = 0, y = 0;
    EffectivePlayRes(*track, &x, &y);
    const double mostSize = kMostFontHeights * y;
    for (int i = 0; i < track->n_styles; ++i) ClampStyle(&track->styles[i], mostSize, warnings);
    for (int i = 0; i < track->n_events; ++i) {
        ASS_Event& event = track->events[i];
        if (!event.Text) continue;
        const ASS_Style* style = event.Style >= 0 && event.Style < track->n_styles
                                     ? &track->styles[event.Style]
                                     : nullptr;
        EventClamp clamp(*track, style, mostSize);
        std::string text = clamp.Rewrite(event.Text);
        if (clamp.changes().empty()) continue;
        // libass frees the text with free(): the new one is malloc'd.
        char* copy = static_cast<char*>(std::malloc(text.size() + 1));
        if (!copy) continue;
        std::memcpy(copy, text.c_str(), text.size() + 1);
        std::free(event.Text);
        event.Text = copy;
        warnings.Tell("event " + std::to_string(i + 1) + " (" + TimeText(event.Start) + ")",
                      clamp.changes());
    }
}

AssCacheLimits CacheLimitsFor(int frameWidth, int frameHeight, int instances) {
    const int shares = std::max(instances, 1);
    const long long pixels =
        static_cast<long long>(std::max(frameWidth, 1)) * std::max(frameHeight, 1);
    const long long budget = std::clamp<long long>(pixels * kBitmapBytesPerPixel >> 20,
                                                   kLeastBitmapMegabytes, kMostBitmapMegabytes);
    AssCacheLimits limits;
    limits.bitmapMegabytes = std::max(kLeastBitmapMegabytes, static_cast<int>(budget / shares));
    limits.glyphs = std::max(kLeastGlyphs, kGlyphBudget / shares);
    return limits;
}
