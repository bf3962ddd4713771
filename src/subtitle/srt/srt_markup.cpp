#include "subtitle/srt/srt_markup.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/colour_text.h"

namespace {

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

// Whether `text` continues at `at` with the ASCII word `word`, in any case.
bool HasWordAt(std::u16string_view text, size_t at, std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        if (Lower(text[at + i]) != static_cast<char16_t>(word[i])) return false;
    }
    return true;
}

// Where the text's last ">" and last "}" stand (npos when it has none):
// a markup whose end would lie beyond them is no markup, found without
// searching the rest of the line again for every "<font" or "{\" in it.
struct LastClosers {
    explicit LastClosers(std::u16string_view text)
        : greater(text.rfind(u'>')), brace(text.rfind(u'}')) {}
    size_t greater;
    size_t brace;
};

// The length of a line break tag "br>", "br/>" or "br />" (any case) at
// `at`, after its "<"; 0 when there is none.
size_t LineBreakLength(std::u16string_view text, size_t at) {
    for (const char* tag : {"br>", "br/>", "br />"}) {
        if (HasWordAt(text, at, tag)) return std::string_view(tag).size();
    }
    return 0;
}

// The length of the markup that starts at `at` (at a "<" or "{"), or 0
// when the text there is no markup.
size_t MarkupLength(std::u16string_view text, size_t at, const LastClosers& last) {
    const auto endAfter = [&text, &last](size_t from, char16_t close) -> size_t {
        const size_t lastClose = close == u'>' ? last.greater : last.brace;
        if (lastClose == std::u16string_view::npos || lastClose < from) return 0;
        return text.find(close, from) + 1;
    };
    size_t end = 0;
    if (text[at] == u'{') {
        if (at + 1 < text.size() && text[at + 1] == u'\\') end = endAfter(at + 2, u'}');
        return end == 0 ? 0 : end - at;
    }
    size_t name = at + 1;
    if (const size_t lineBreak = LineBreakLength(text, name)) return name + lineBreak - at;
    if (name < text.size() && text[name] == u'/') ++name;
    for (const char* tag : {"i>", "b>", "u>", "s>"}) {
        if (HasWordAt(text, name, tag)) return name + 2 - at;
    }
    if (!HasWordAt(text, name, "font")) return 0;
    const size_t afterName = name + 4;
    if (afterName >= text.size()) return 0;
    const char16_t next = text[afterName];
    if (next != u'>' && next != u' ' && next != u'\t') return 0;
    end = endAfter(afterName, u'>');
    return end == 0 ? 0 : end - at;
}

// A tri-state override from an override block: unset, off or on.
enum class Override : int8_t { kUnset, kOff, kOn };

// The style in force at a point of the text: the style tags open there, the
// colours of the font tags open there (innermost last; a tag without a
// colour keeps the one around it) and the overrides of the blocks before.
struct StyleState {
    int open[4] = {0, 0, 0, 0};  // <i> <b> <u> <s>
    Override overrides[4] = {Override::kUnset, Override::kUnset, Override::kUnset,
                             Override::kUnset};
    std::vector<std::optional<COLORREF>> fontColours;
    std::optional<COLORREF> overrideColour;
    int alignment = 0;

    uint8_t Flags() const {
        static constexpr uint8_t kFlags[4] = {kSpanItalic, kSpanBold, kSpanUnderline,
                                              kSpanStrikeOut};
        uint8_t flags = 0;
        for (int i = 0; i < 4; ++i) {
            const bool on =
                overrides[i] == Override::kUnset ? open[i] > 0 : overrides[i] == Override::kOn;
            if (on) flags |= kFlags[i];
        }
        if (Colour()) flags |= kSpanColour;
        return flags;
    }
    std::optional<COLORREF> Colour() const {
        if (overrideColour) return overrideColour;
        for (auto it = fontColours.rbegin(); it != fontColours.rend(); ++it) {
            if (*it) return *it;
        }
        return std::nullopt;
    }
};

std::string Narrow(std::u16string_view text) {
    std::string narrow;
    for (const char16_t c : text) narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return narrow;
}

// The colour attribute of a font tag's text ("<font color=...>"), if any.
std::optional<COLORREF> FontTagColour(std::string_view tag) {
    std::string lower;
    for (const char c : tag)
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    size_t at = lower.find("color");
    if (at == std::string::npos) return std::nullopt;
    at += 5;
    while (at < lower.size() && lower[at] == ' ') ++at;
    if (at >= lower.size() || lower[at] != '=') return std::nullopt;
    ++at;
    while (at < lower.size() && lower[at] == ' ') ++at;
    if (at < lower.size() && (lower[at] == '"' || lower[at] == '\'')) ++at;
    size_t end = at;
    while (end < lower.size() && std::string_view("\"' >").find(lower[end]) == std::string::npos)
        ++end;
    COLORREF colour = 0;
    if (!ParseColourText(std::string_view(tag).substr(at, end - at), &colour)) return std::nullopt;
    return colour;
}

Override Switch(std::string_view value) {
    if (value == "0") return Override::kOff;
    if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos)
        return Override::kUnset;
    // \b takes a weight as well: bold from 600 on, as fonts name their weights.
    const int number = std::atoi(std::string(value).c_str());
    return number == 1 || number >= 600 ? Override::kOn : Override::kOff;
}

// The tags of an override block "{\an8\i1}" that change the style.
void ApplyOverrideBlock(std::string_view block, StyleState& state) {
    size_t at = block.find('\\');
    while (at != std::string_view::npos) {
        const size_t next = block.find('\\', at + 1);
        std::string_view tag = block.substr(
            at + 1, next == std::string_view::npos ? block.size() - at - 2 : next - at - 1);
        while (!tag.empty() && tag.back() == ' ') tag.remove_suffix(1);
        if (tag.size() == 3 && tag.substr(0, 2) == "an" && tag[2] >= '1' && tag[2] <= '9') {
            if (state.alignment == 0) state.alignment = tag[2] - '0';
        } else if (tag == "r") {
            for (Override& override : state.overrides) override = Override::kUnset;
            state.overrideColour.reset();
        } else if (tag.substr(0, 1) == "c" || tag.substr(0, 2) == "1c") {
            const std::string_view value = tag.substr(tag[0] == '1' ? 2 : 1);
            COLORREF colour = 0;
            state.overrideColour =
                ParseBgrColourText(value, &colour) ? std::optional<COLORREF>(colour) : std::nullopt;
        } else if (!tag.empty()) {
            const size_t index = std::string_view("ibus").find(tag[0]);
            const Override value = Switch(tag.substr(1));
            if (index != std::string_view::npos && value != Override::kUnset)
                state.overrides[index] = value;
        }
        at = next;
    }
}

// What the markup `tag` (its whole text, "<i>", "</font>", "{\i1}") does
// to the style.
void ApplyMarkup(std::u16string_view tag, StyleState& state) {
    const std::string narrow = Narrow(tag);
    if (narrow[0] == '{') {
        ApplyOverrideBlock(narrow, state);
        return;
    }
    const bool closing = narrow[1] == '/';
    const char name =
        static_cast<char>(std::tolower(static_cast<unsigned char>(narrow[closing ? 2 : 1])));
    if (name == 'f') {
        if (!closing) {
            state.fontColours.push_back(FontTagColour(narrow));
        } else if (!state.fontColours.empty()) {
            state.fontColours.pop_back();
        }
        return;
    }
    const size_t index = std::string_view("ibus").find(name);
    if (index == std::string_view::npos) return;
    int& open = state.open[index];
    open = closing ? std::max(open - 1, 0) : open + 1;
}

// Adds text drawn in `state`'s style, joined to the span before when that
// ends here with the same style.
void AppendStyled(std::u16string_view text, const StyleState& state, MarkedText& marked) {
    if (text.empty()) return;
    const auto begin = static_cast<uint32_t>(marked.text.size());
    marked.text.append(text);
    const uint8_t flags = state.Flags();
    if (flags == 0) return;
    TextSpan span{begin, static_cast<uint32_t>(marked.text.size()), flags,
                  state.Colour().value_or(0)};
    std::vector<TextSpan>& spans = marked.markup.spans;
    if (!spans.empty() && spans.back().end == begin && spans.back().flags == span.flags &&
        spans.back().colour == span.colour) {
        spans.back().end = span.end;
        return;
    }
    spans.push_back(span);
}

}  // namespace

MarkedText ParseSrtMarkup(std::u16string_view text) {
    MarkedText marked;
    marked.text.reserve(text.size());
    StyleState state;
    const LastClosers last(text);
    size_t copied = 0;
    for (size_t at = text.find_first_of(u"<{"); at != std::u16string_view::npos;
         at = text.find_first_of(u"<{", at)) {
        const size_t length = MarkupLength(text, at, last);
        if (length == 0) {
            ++at;
            continue;
        }
        AppendStyled(text.substr(copied, at - copied), state, marked);
        if (LineBreakLength(text, at + 1) != 0) {
            AppendStyled(u"\n", state, marked);
        } else {
            ApplyMarkup(text.substr(at, length), state);
        }
        at += length;
        copied = at;
    }
    AppendStyled(text.substr(copied), state, marked);
    marked.markup.alignment = state.alignment;
    return marked;
}

std::u16string RemoveSrtMarkup(std::u16string_view text) { return ParseSrtMarkup(text).text; }
