#pragma once
// The iconv names of Windows code page numbers.

#include <string>

#include "platform/codepage.h"

// The iconv character set for `codePage`: the Windows code pages are known
// to glibc as CP<number>; a few others go by their standard names.
std::string IconvNameForCodePage(UINT codePage);
