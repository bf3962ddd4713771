#pragma once
// A second opinion on 8-bit Latin text. The detector tells the Latin code
// pages apart by byte statistics, and on short subtitle files often names a
// neighbour of the right one: Polish in ISO-8859-2 read as WINDOWS-1252
// ("Za¿ó³æ"), Turkish in CP1254 as ISO-8859-9 (its ’ lost). Each Latin code
// page is scored by how well the text it gives fits the letters of a
// language written in it; a better fit than the detector's answer wins.

#include <string>

// The code page (an iconv name) that reads `bytes` as the most plausible
// text of a Latin-script language, where `detected` is a Latin code page
// and another one reads the text clearly better; `detected` otherwise.
std::string PlausibleLatinCodePage(const std::string& bytes, const std::string& detected);
