#pragma once
// xcString: an 8-bit value string (bytes in the text's own code page,
// never converted) with the field-cutting operations the readers use.

#include "subtitle/xc_string_base.h"

class xcString : public xcStringBase<char, xcString> {
  public:
    using xcStringBase::xcStringBase;
    xcString() = default;

    // The byte at i as a signed character; 0 outside the string.
    signed char CharAt(int32_t i) const;

    // Lower-cases A to Z and cuts the string at its first zero byte.
    xcString& ToLower();
};
