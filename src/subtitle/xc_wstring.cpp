/*
 * Instantiates the shared string base for UTF-16 units and adds bounds-checked access and
 * lower-casing.
 */
#include "subtitle/xc_wstring.h"

template class xcStringBase<char16_t, xcWString>;

uint16_t xcWString::CharAt(int32_t i) const {
    if (i < 0 || i >= Length()) return 0;
    return static_cast<uint16_t>(text_[static_cast<size_t>(i)]);
}

xcWString& xcWString::ToLower() {
    LowerAsciiAndCut();
    return *this;
}
