/*
 * Compiles the shared operations for bytes and adds the two members particular to 8-bit text.
 */
#include "subtitle/xc_string.h"

template class xcStringBase<char, xcString>;

signed char xcString::CharAt(int32_t i) const {
    if (i < 0 || i >= Length()) return 0;
    return static_cast<signed char>(text_[static_cast<size_t>(i)]);
}

xcString& xcString::ToLower() {
    LowerAsciiAndCut();
    return *this;
}
