#pragma once
// The text of a decoded ASS event (what libavcodec's text decoders make of
// mov_text, MicroDVD, SAMI and the rest) as SRT text with markup: the
// override tags an SRT cue can carry are kept as their SRT spans, the rest
// are left out.
//
//   {\i1} {\i0}  -> <i> </i>    (likewise \b, \u, \s)
//   {\c&HBBGGRR&} or {\1c...}   -> <font color="#RRGGBB">, {\c} -> </font>
//   {\r}                        -> the end of every open span
//   {\anN}                      -> {\anN} where the text begins
//   \N \n  -> line feed;  \h -> no-break space;  \{ \} \\ -> the character

#include <string>

std::string SrtTextFromAssText(const std::string& assText);

// The Text field of a decoded event line
// ("ReadOrder,Layer,Style,Name,MarginL,MarginR,MarginV,Effect,Text"): what
// follows its eighth comma; the whole line when it has fewer.
std::string AssEventText(const std::string& eventLine);
