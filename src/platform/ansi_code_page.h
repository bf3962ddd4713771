#pragma once
// The ANSI code page that Windows would choose for a POSIX locale name.

#include "platform/codepage.h"

// The code page of a locale name such as "ja_JP.UTF-8" or "sr_RS@latin",
// chosen by its language (and, for Chinese, its territory). 0 for "C",
// "POSIX", an empty or null name and languages without a legacy code page.
UINT AnsiCodePageForLocale(const char* locale);
