/*
 * Converts ASS event text to SRT markup in one pass. SrtTextFromAssText copies plain characters
 * and hands each braced block to OverrideBlock, which splits it at the backslashes for
 * OverrideTag. The tag functions share one Spans, which holds the output so far and what is open,
 * so a tag's effect depends on those before it. AssEventText is the separate step that first cuts
 * the text out of an event line.
 */
#include "track/ass_text_markup.h"

#include <cstdlib>

namespace {

struct Spans {
    std::string out;
    std::string alignment;  // "{\anN}", put before the text
    std::string open;       // the span tags open, in the order they opened
    bool fontOpen = false;
};

// "&HBBGGRR&" (or without its '&'s) as "#RRGGBB"; empty when it is not one.
std::string HtmlColour(const std::string& value) {
    size_t at = 0;
    if (at < value.size() && value[at] == '&') ++at;
    if (at < value.size() && (value[at] == 'H' || value[at] == 'h')) ++at;
    const unsigned long bgr = std::strtoul(value.c_str() + at, nullptr, 16);
    static const char kHex[] = "0123456789abcdef";
    std::string colour = "#";
    // ASS keeps red in the lowest byte, so going from low to high gives HTML's order: "&H0000FF&"
    // reads as 0x0000FF and becomes "#ff0000". Bits above the lowest 24, such as an alpha byte,
    // are ignored.
    for (int shift : {0, 8, 16}) {
        const unsigned byte = (bgr >> shift) & 0xFF;
        colour += kHex[byte >> 4];
        colour += kHex[byte & 0xF];
    }
    return colour;
}

// A span tag (\i, \b, \u, \s) with its value: 0 ends the span, anything
// else (a weight for \b) opens it.
void SpanTag(char name, const std::string& value, Spans* spans) {
    const bool open = !value.empty() && std::atoi(value.c_str()) != 0;
    const size_t at = spans->open.find(name);
    // A tag asking for the state already in force writes nothing: a second \i1 opens no second
    // span, and \b0 with no bold open leaves no stray end tag.
    if (open == (at != std::string::npos)) return;
    if (open) {
        spans->open += name;
        spans->out += std::string("<") + name + ">";
    } else {
        spans->open.erase(at, 1);
        spans->out += std::string("</") + name + ">";
    }
}

// \r: back to the style's look, every span ended.
void ResetTag(Spans* spans) {
    if (spans->fontOpen) spans->out += "</font>";
    spans->fontOpen = false;
    // Spans close last opened first: with "ib" open, this writes </b> and then </i>.
    for (auto name = spans->open.rbegin(); name != spans->open.rend(); ++name)
        spans->out += std::string("</") + *name + ">";
    spans->open.clear();
}

void ColourTag(const std::string& value, Spans* spans) {
    // A new colour ends the one before it, so font spans never nest. An empty value, from a bare
    // \c, only ends it.
    if (spans->fontOpen) spans->out += "</font>";
    spans->fontOpen = !value.empty();
    if (spans->fontOpen) spans->out += "<font color=\"" + HtmlColour(value) + "\">";
}

// One override tag, after its backslash, up to the next backslash or the
// block's end.
void OverrideTag(const std::string& tag, Spans* spans) {
    // The digit test keeps longer names with the same first letter, such as \bord, \blur and
    // \shad, from being taken for spans.
    if (tag.size() >= 1 && (tag[0] == 'i' || tag[0] == 'b' || tag[0] == 'u' || tag[0] == 's') &&
        (tag.size() == 1 || (tag[1] >= '0' && tag[1] <= '9'))) {
        SpanTag(tag[0], tag.substr(1), spans);
    } else if (tag.compare(0, 1, "c") == 0 && (tag.size() == 1 || tag[1] == '&' || tag[1] == 'H')) {
        // Asking for '&' or 'H' after the c keeps \clip out of this branch.
        ColourTag(tag.substr(1), spans);
    } else if (tag.compare(0, 2, "1c") == 0) {
        ColourTag(tag.substr(2), spans);
    } else if (tag.compare(0, 1, "r") == 0) {
        ResetTag(spans);
    } else if (tag.size() == 3 && tag.compare(0, 2, "an") == 0 && tag[2] >= '1' && tag[2] <= '9') {
        // Each \an replaces the one before, so the last in the text wins.
        spans->alignment = "{\\" + tag + "}";
    }
}

void OverrideBlock(const std::string& block, Spans* spans) {
    // Anything before the first backslash is skipped, so a block holding only a remark leaves no
    // trace in the output.
    size_t at = block.find('\\');
    while (at != std::string::npos) {
        const size_t next = block.find('\\', at + 1);
        OverrideTag(
            block.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1),
            spans);
        at = next;
    }
}

}  // namespace

std::string SrtTextFromAssText(const std::string& assText) {
    Spans spans;
    for (size_t i = 0; i < assText.size(); ++i) {
        const char c = assText[i];
        if (c == '{') {
            const size_t end = assText.find('}', i);
            // A brace that is never closed ends the conversion, and the text from there on is left
            // out.
            if (end == std::string::npos) break;
            OverrideBlock(assText.substr(i + 1, end - i - 1), &spans);
            i = end;
        } else if (c == '\\' && i + 1 < assText.size()) {
            const char escaped = assText[++i];
            if (escaped == 'N' || escaped == 'n') {
                spans.out += '\n';
            } else if (escaped == 'h') {
                spans.out += "\xc2\xa0";
            } else if (escaped == '{' || escaped == '}' || escaped == '\\') {
                spans.out += escaped;
            } else {
                // An unknown escape stays as written, backslash included.
                spans.out += '\\';
                spans.out += escaped;
            }
        } else if (c != '\r') {
            spans.out += c;
        }
    }
    return spans.alignment + spans.out;
}

std::string AssEventText(const std::string& eventLine) {
    size_t at = 0;
    // Only eight commas are counted because the text may hold its own: "0,0,Default,,0,0,0,,Hi,
    // you" gives "Hi, you".
    for (int comma = 0; comma < 8; ++comma) {
        at = eventLine.find(',', at);
        if (at == std::string::npos) return eventLine;
        ++at;
    }
    return eventLine.substr(at);
}
