#include "subtitle/srt/srt_markup.h"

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

}  // namespace

std::u16string RemoveSrtMarkup(std::u16string_view text) {
    std::u16string kept;
    kept.reserve(text.size());
    const LastClosers last(text);
    size_t copied = 0;
    for (size_t at = text.find_first_of(u"<{"); at != std::u16string_view::npos;
         at = text.find_first_of(u"<{", at)) {
        const size_t length = MarkupLength(text, at, last);
        if (length == 0) {
            ++at;
            continue;
        }
        kept.append(text.substr(copied, at - copied));
        if (LineBreakLength(text, at + 1) != 0) kept.push_back(u'\n');
        at += length;
        copied = at;
    }
    kept.append(text.substr(copied));
    return kept;
}
