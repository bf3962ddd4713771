/*
 * Looks the number up in a short table of exceptions and otherwise builds the name from the number
 * itself.
 */
#include "platform/code_page_names.h"

namespace {

struct NamedCodePage {
    UINT codePage;
    const char* name;
};

constexpr NamedCodePage kNamedCodePages[] = {
    {10000, "MACINTOSH"},  {20127, "ASCII"},       {20866, "KOI8-R"},      {21866, "KOI8-U"},
    {28591, "ISO-8859-1"}, {28592, "ISO-8859-2"},  {28593, "ISO-8859-3"},  {28594, "ISO-8859-4"},
    {28595, "ISO-8859-5"}, {28596, "ISO-8859-6"},  {28597, "ISO-8859-7"},  {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"}, {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"}, {51932, "EUC-JP"},
    {51949, "EUC-KR"},     {54936, "GB18030"},
};

}  // namespace

std::string IconvNameForCodePage(UINT codePage) {
    for (const auto& named : kNamedCodePages) {
        if (named.codePage == codePage) return named.name;
    }
    // 1252 gives "CP1252". Unknown numbers get a name too, so whether iconv has such an encoding
    // shows when it is opened.
    return "CP" + std::to_string(codePage);
}
