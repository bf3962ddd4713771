#pragma once
// Conversion of legacy code pages to UTF-16 through the C library's iconv.

#include <iconv.h>

#include <cstddef>
#include <string>

// Owns one iconv conversion descriptor.
class IconvHandle {
  public:
    IconvHandle(const char* toCode, const char* fromCode);
    ~IconvHandle();
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    bool IsOpen() const { return handle_ != kInvalid; }
    iconv_t Get() const { return handle_; }

  private:
    static inline const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);
    iconv_t handle_;
};

// Converts `length` bytes in the iconv character set `charsetName` to UTF-16.
// A byte sequence the character set does not define fails the call with
// `strict`, and otherwise becomes one U+FFFD per byte skipped. Fails when
// iconv does not know the character set.
bool DecodeWithIconv(const char* charsetName, const char* src, size_t length, bool strict,
                     std::u16string& out);
