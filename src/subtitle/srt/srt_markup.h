#pragma once
// The markup SubRip files carry in their text, removed before drawing:
// the style tags <i> <b> <u> <s> and their ends, <font ...> and </font> (any
// case, any attributes), and override blocks from "{\" to the next "}".
// A line break tag <br>, <br/> or <br /> becomes a line feed.
// Any other "<" or "{" is text ("x < y", "{sic}").

#include <string>
#include <string_view>

std::u16string RemoveSrtMarkup(std::u16string_view text);
