#pragma once
// A parser's timed entries as text, one line each: "key start end [text]",
// line feeds shown as |, code units outside ASCII as <hex>. Narrow and wide
// parsers of the same file give the same table.

#include <cstdint>
#include <sstream>
#include <string>
#include <type_traits>

template <typename Entries>
std::string EntryTable(const Entries& entries) {
    std::string out;
    for (const auto& [key, entry] : entries) {
        out += std::to_string(key) + " " + std::to_string(entry.start) + " " +
               std::to_string(entry.end) + " [";
        for (int32_t i = 0; i < entry.text.Length(); ++i) {
            const auto unit = entry.text.CharAt(i);
            const unsigned c = static_cast<std::make_unsigned_t<decltype(unit)>>(unit);
            if (c == '\n') {
                out += '|';
            } else if (c < 0x80) {
                out += static_cast<char>(c);
            } else {
                std::ostringstream hex;
                hex << '<' << std::hex << c << '>';
                out += hex.str();
            }
        }
        out += "]\n";
    }
    return out;
}
