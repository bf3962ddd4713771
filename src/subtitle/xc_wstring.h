#pragma once
// xcWString: a value string of UTF-16 code units as stored in a UTF-16LE
// file (a character outside the BMP counts as two), with the same
// operations as xcString.

#include "subtitle/xc_string_base.h"

class xcWString : public xcStringBase<char16_t, xcWString> {
  public:
    using xcStringBase::xcStringBase;
    xcWString() = default;

    // The code unit at i; 0 outside the string.
    uint16_t CharAt(int32_t i) const;

    // Lower-cases A to Z and cuts the string at its first zero unit.
    xcWString& ToLower();
};
