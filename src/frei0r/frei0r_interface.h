#pragma once
// frei0r's own header, which declares its functions without C linkage for
// C++ readers.

extern "C" {
#include <frei0r.h>
}
