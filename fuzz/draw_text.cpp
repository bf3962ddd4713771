// DrawTextW and DrawTextA on any text, rectangle and flags: measuring and
// drawing into a small bitmap must stay inside it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/gdi.h"
#include "support/text_surface.h"

namespace {

constexpr int kWidth = 97;
constexpr int kHeight = 61;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Made once and reused, so pixels drawn for one input are still there for the next.
    static TextSurface surface(kWidth, kHeight, DescribeFont("Arial", -24));
    if (size < 5) {
        return 0;
    }
    // Bit 0 passes through as the flag of value 1, DT_CENTER in GDI.
    const UINT format = (data[0] & 0x1) | (data[0] & 0x2 ? DT_WORDBREAK : 0) |
                        (data[0] & 0x4 ? DT_EXTERNALLEADING : 0) | DT_NOPREFIX;
    // Position bytes are signed, sizes unsigned: 0xF0 as data[1] gives a left edge of -32. The
    // rectangle may lie partly or wholly outside the bitmap but is never inverted.
    RECT rect{static_cast<int8_t>(data[1]) * 2, static_cast<int8_t>(data[2]),
              static_cast<int8_t>(data[1]) * 2 + data[3], static_cast<int8_t>(data[2]) + data[4]};
    data += 5;
    size -= 5;
    // An odd last byte is dropped here; the narrow text below keeps it.
    std::u16string wide(size / 2, u'\0');
    std::memcpy(wide.data(), data, wide.size() * 2);
    // Measuring works on a copy because DT_CALCRECT rewrites the rectangle.
    RECT measured = rect;
    DrawTextW(surface.dc(), wide.data(), static_cast<int>(wide.size()), &measured,
              format | DT_CALCRECT);
    DrawTextW(surface.dc(), wide.data(), static_cast<int>(wide.size()), &rect, format);
    const std::string narrow(reinterpret_cast<const char*>(data), size);
    DrawTextA(surface.dc(), narrow.data(), static_cast<int>(narrow.size()), &rect, format);
    return 0;
}
