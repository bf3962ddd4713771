// Drives every operation of both string classes with arbitrary text,
// positions and counts, and checks the results stay inside the string.

#include "subtitle/xc_string.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "subtitle/xc_wstring.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

template <typename Text, typename CharT = typename Text::CharType>
void Exercise(const std::basic_string<CharT>& a, const std::basic_string<CharT>& b, int32_t p,
              int32_t n) {
    // Built from a bare pointer, so a NUL inside the input ends the text early; that is why the
    // length is checked as at most a.size(), not equal to it.
    Text s(a.c_str());
    const Text needle(b.c_str());
    const int32_t length = s.Length();
    Check(length <= static_cast<int32_t>(a.size()));
    Check(s.Left(n).Length() <= length);
    Check(s.Right(n).Length() <= length);
    Check(s.Mid(p, n).Length() <= length);
    const int32_t found = s.Find(needle);
    Check(found >= -1 && found <= length);
    const int32_t at = s.FindChar(b.empty() ? CharT(0) : b[0], p);
    // A hit lies strictly before length, so the search for NUL that an empty b causes may not
    // report the terminator.
    Check(at == -1 || (at >= p && at < length));
    (void)s.CharAt(p);
    (void)s.Compare(needle.CStr());
    Check(s.Equals(needle) == (s.Compare(needle.CStr()) == 0));
    Text edited(s);
    edited.TrimLeft();
    edited.TrimRight();
    edited.RemoveSpaces();
    (void)edited.IsDigits();
    // The replacement may contain the needle: with s "aab", needle "a" and n 2, each "a" becomes
    // "aa", so output must not be searched again.
    edited.ReplaceAll(needle, s.Left(n));
    edited.ToLower();
    edited.Append(needle);
    // Assigning a string to itself makes source and destination the same text.
    edited.Assign(edited);
    // Edits went to a copy; a changed length here means they reached s.
    Check(s.Length() == length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const int32_t p = input.ConsumeIntegral<int32_t>();
    const int32_t n = input.ConsumeIntegral<int32_t>();
    const std::string a = input.ConsumeRandomLengthString(512);
    const std::string b = input.ConsumeRandomLengthString(64);
    Exercise<xcString>(a, b, p, n);
    // One unit per byte, not per pair; where char is signed, 0xE9 widens to 0xFFE9.
    const std::u16string wideA(a.begin(), a.end());
    const std::u16string wideB(b.begin(), b.end());
    Exercise<xcWString>(wideA, wideB, p, n);
    return 0;
}
