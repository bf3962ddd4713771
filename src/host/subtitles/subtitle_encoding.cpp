/*
 * Decides which encoding a subtitle file's bytes are in, and converts them to UTF-16LE.
 * ChooseSubtitleEncoding tries its sources in order and returns at the first that settles the
 * matter, so moving a test changes which source wins. Its result carries the name and mark length
 * that Utf16LeCopy needs to decode the same bytes, so both must be given the same unaltered file
 * content.
 */
#include "host/subtitles/subtitle_encoding.h"

#include "host/run/usage_error.h"
#include "host/subtitles/charset_detector.h"
#include "platform/code_page_names.h"
#include "platform/iconv_decoder.h"

namespace {

constexpr UINT kWindows1252 = 1252;
constexpr char kMarkReason[] = "byte-order mark";

// A file shorter than the mark compares unequal, so empty input needs no check of its own.
bool StartsWith(const std::string& bytes, const std::string& mark) {
    return bytes.compare(0, mark.size(), mark) == 0;
}

// A byte-order mark other than UTF-16LE's (which the plug-in reads itself)
// and UTF-8's: the file is copied from that encoding.
bool ForeignMark(const std::string& bytes, SubtitleEncoding& encoding) {
    const struct {
        std::string mark;
        const char* name;
    } marks[] = {
        {std::string("\xff\xfe\0\0", 4), "UTF-32LE"},
        {std::string("\0\0\xfe\xff", 4), "UTF-32BE"},
        {"\xfe\xff", "UTF-16BE"},
    };
    for (const auto& m : marks) {
        if (!StartsWith(bytes, m.mark)) continue;
        encoding = {m.name, kMarkReason, true, m.mark.size()};
        return true;
    }
    return false;
}

bool IsAscii(const std::string& bytes) {
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

std::string AnsiCodePageName() {
    const UINT codePage = GetACP();
    return IconvNameForCodePage(codePage == CP_ACP ? kWindows1252 : codePage);
}

}  // namespace

SubtitleEncoding ChooseSubtitleEncoding(const std::string& bytes, const xcSubtitleManager& manager,
                                        const std::string& given) {
    SubtitleEncoding encoding;
    // Must precede the UTF-16LE test: FF FE 00 00 also begins with FF FE and would be taken for
    // UTF-16LE.
    if (ForeignMark(bytes, encoding)) return encoding;
    if (StartsWith(bytes, "\xff\xfe")) return {"UTF-16LE", kMarkReason, false, 2};
    const UINT codePage = manager.TextCodePage();
    // A UTF-8 mark before valid UTF-8 decides as the other marks do, also
    // over --charenc: in a batch given one name, the marked files stay right.
    if (StartsWith(bytes, "\xef\xbb\xbf") && codePage == CP_UTF8)
        return {"UTF-8", kMarkReason, false, 0};
    if (!given.empty()) {
        if (!IconvHandle("UTF-16LE", given.c_str()).IsOpen())
            throw UsageError("--charenc: iconv knows no encoding '" + given +
                             "' (iconv -l lists them)");
        // Reached with a UTF-8 mark only when the manager's code page is not UTF-8; the three
        // bytes are then skipped, not decoded as text.
        const size_t mark = StartsWith(bytes, "\xef\xbb\xbf") ? 3 : 0;
        return {given, "given", true, mark};
    }
    if (codePage == CP_UTF8) return {"UTF-8", "valid UTF-8", false, 0};
    if (codePage != CP_ACP)
        return {"style", "code page " + std::to_string(codePage) + ", which the ASS styles name",
                false, 0};
    // Text the readers did not take (a track without cues) is still ASCII,
    // which every 8-bit encoding reads alike.
    if (IsAscii(bytes)) return {"UTF-8", "ASCII only", false, 0};
    const std::string detected = DetectCharset(bytes);
    if (!detected.empty()) return {detected, "detected", true, 0};
    return {AnsiCodePageName(), "nothing detected: the locale's code page", false, 0};
}

std::string Utf16LeCopy(const std::string& bytes, const SubtitleEncoding& encoding,
                        bool& replaced) {
    const char* text = bytes.data() + encoding.markLength;
    const size_t length = bytes.size() - encoding.markLength;
    std::u16string units;
    replaced = !DecodeWithIconv(encoding.name.c_str(), text, length, true, units);
    // The first pass tells whether every byte decodes; only if it fails does this second one
    // accept replacements.
    if (replaced) DecodeWithIconv(encoding.name.c_str(), text, length, false, units);
    std::string copy("\xff\xfe");
    copy.reserve(2 + 2 * units.size());
    // Low byte first whatever the host's byte order: U+20AC is written as AC 20.
    for (const char16_t unit : units) {
        copy.push_back(static_cast<char>(unit & 0xFF));
        copy.push_back(static_cast<char>(unit >> 8));
    }
    return copy;
}

// Compares the text, not the pointer, so a mark's result must carry exactly kMarkReason.
bool SubtitleEncoding::chosenByMark() const { return reason == kMarkReason; }
