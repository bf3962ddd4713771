#include "track/webvtt_blocks.h"

namespace {

// The end of the line that starts at `from`, after its line break.
size_t NextLine(const std::string& bytes, size_t from) {
    const size_t brk = bytes.find_first_of("\r\n", from);
    if (brk == std::string::npos) return bytes.size();
    if (bytes[brk] == '\r' && brk + 1 < bytes.size() && bytes[brk + 1] == '\n') return brk + 2;
    return brk + 1;
}

bool IsBlank(const std::string& bytes, size_t from, size_t to) {
    return bytes.find_first_not_of("\r\n", from) >= to;
}

// Whether a block's first line names it as one of the blocks without cues:
// the keyword alone or followed by a space or a tab.
bool NamesCuelessBlock(const std::string& line) {
    for (const std::string keyword : {"STYLE", "REGION", "NOTE"}) {
        if (line.compare(0, keyword.size(), keyword) != 0) continue;
        if (line.size() == keyword.size() || line[keyword.size()] == ' ' ||
            line[keyword.size()] == '\t')
            return true;
    }
    return false;
}

}  // namespace

std::string WithoutWebVttBlocks(const std::string& bytes) {
    std::string kept;
    kept.reserve(bytes.size());
    size_t at = 0;
    bool header = true;
    while (at < bytes.size()) {
        // A block runs to the first blank line; the blank lines stay.
        size_t end = at;
        while (end < bytes.size() && !IsBlank(bytes, end, NextLine(bytes, end)))
            end = NextLine(bytes, end);
        if (end == at) {
            end = NextLine(bytes, at);
            kept.append(bytes, at, end - at);
            at = end;
            continue;
        }
        const std::string block = bytes.substr(at, end - at);
        const std::string first = block.substr(0, block.find_first_of("\r\n"));
        // A block with a timing line is a cue whatever its identifier says.
        const bool cueless =
            !header && NamesCuelessBlock(first) && block.find("-->") == std::string::npos;
        if (!cueless) kept += block;
        header = false;
        at = end;
    }
    return kept;
}
