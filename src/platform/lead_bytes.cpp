// Lead bytes of the double-byte code pages.

#include "platform/codepage.h"

namespace {

struct ByteRange {
    BYTE first;
    BYTE last;
};

struct LeadByteRanges {
    UINT codePage;
    ByteRange ranges[3];
};

constexpr LeadByteRanges kLeadBytes[] = {
    {932, {{0x81, 0x9F}, {0xE0, 0xFC}, {0, 0}}},
    {936, {{0x81, 0xFE}, {0, 0}, {0, 0}}},
    {949, {{0x81, 0xFE}, {0, 0}, {0, 0}}},
    {950, {{0x81, 0xFE}, {0, 0}, {0, 0}}},
    {1361, {{0x84, 0xD3}, {0xD8, 0xDE}, {0xE0, 0xF9}}},
};

}  // namespace

// An empty range is {0, 0}: byte 0 is never a lead byte.
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE byte) {
    if (codePage == CP_ACP) codePage = GetACP();
    for (const auto& entry : kLeadBytes) {
        if (entry.codePage != codePage) continue;
        for (const auto& range : entry.ranges) {
            if (range.first != 0 && byte >= range.first && byte <= range.last) return 1;
        }
        return 0;
    }
    return 0;
}
