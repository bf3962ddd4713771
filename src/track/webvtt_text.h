#pragma once
// The text of a WebVTT cue as SRT text with markup: <i> <b> <u> stay,
// <c> spans become <font color> spans when a class names one of WebVTT's
// colours (white, lime, cyan, red, yellow, magenta, blue, black) and plain
// text otherwise; voice, language and ruby tags and timestamps go, their
// text kept; the character references &amp; &lt; &gt; &nbsp; &lrm; &rlm;
// become their characters.

#include <string>

std::string SrtTextFromWebVtt(const std::string& cueText);
