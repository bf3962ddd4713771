#pragma once
// The markup SubRip files carry in their text, removed before drawing:
// the style tags <i> <b> <u> <s> and their ends, <font ...> and </font> (any
// case, any attributes), and override blocks from "{\" to the next "}".
// A line break tag <br>, <br/> or <br /> becomes a line feed.
// Any other "<" or "{" is text ("x < y", "{sic}").

#include <string>
#include <string_view>

#include "platform/text_markup.h"

// The text as it is drawn, with the style its markup gives: the tags
// <i> <b> <u> <s> (nested, each end closing one of its kind), the colour of
// <font color=...> (innermost first), and in override blocks \i \b \u \s
// (0 off, 1 on, above all tags), \c&HBBGGRR& (above font colours), \r
// (undoes the overrides) and the first \an1 to \an9. What is still open at
// the end of the text runs to its end.
struct MarkedText {
    std::u16string text;
    TextMarkup markup;
};
MarkedText ParseSrtMarkup(std::u16string_view text);

// The text of ParseSrtMarkup alone.
std::u16string RemoveSrtMarkup(std::u16string_view text);
