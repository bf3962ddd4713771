// The Windows character sets with their code pages and the code-page bit
// that a font signature carries for them.

#include <cstdint>

#include "platform/codepage.h"

namespace {

struct CharsetEntry {
    UINT charset;
    UINT codePage;
    int codePageBit;  // bit in FONTSIGNATURE::fsCsb[0]
};

constexpr CharsetEntry kCharsets[] = {
    {0, 1252, 0},    {2, 42, 31},    {77, 10000, 29}, {128, 932, 17}, {129, 949, 19},
    {130, 1361, 21}, {134, 936, 18}, {136, 950, 20},  {161, 1253, 3}, {162, 1254, 4},
    {163, 1258, 8},  {177, 1255, 5}, {178, 1256, 6},  {186, 1257, 7}, {204, 1251, 2},
    {222, 874, 16},  {238, 1250, 1},
};

}  // namespace

BOOL TranslateCharsetInfo(DWORD* src, CHARSETINFO* info, DWORD flags) {
    if (flags != TCI_SRCCHARSET || !info) return 0;
    const auto charset = static_cast<UINT>(reinterpret_cast<uintptr_t>(src));
    for (const auto& entry : kCharsets) {
        if (entry.charset != charset) continue;
        *info = CHARSETINFO{};
        info->ciCharset = entry.charset;
        info->ciACP = entry.codePage;
        info->fs.fsCsb[0] = DWORD{1} << entry.codePageBit;
        return 1;
    }
    return 0;
}
