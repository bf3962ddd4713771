#include "host/subtitles/charset_detector.h"

#include <uchardet/uchardet.h>

#include <algorithm>
#include <memory>

#include "host/subtitles/latin_code_pages.h"
#include "platform/iconv_decoder.h"

namespace {

struct DetectorDeleter {
    void operator()(uchardet_t detector) const { uchardet_delete(detector); }
};

// The detector's time grows with what it is fed, and a few pages of text
// decide an encoding as surely as a whole file does.
constexpr size_t kSampleBytes = 64 << 10;
constexpr size_t kWholeFileBytes = 256 << 10;

// A file of ordinary subtitle size is fed whole: the detector weighs the
// text around the letters outside ASCII too. Of a larger one, the lines that
// hold bytes outside ASCII or the escape of ISO-2022 text, which alone tell
// encodings apart, up to kSampleBytes of them.
std::string Sample(const std::string& bytes) {
    if (bytes.size() <= kWholeFileBytes) return bytes;
    std::string sample;
    for (size_t start = 0; start < bytes.size() && sample.size() < kSampleBytes;) {
        size_t end = bytes.find('\n', start);
        end = end == std::string::npos ? bytes.size() : end + 1;
        const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(start);
        const auto last = bytes.begin() + static_cast<std::ptrdiff_t>(end);
        if (std::any_of(first, last, [](char c) {
                return static_cast<unsigned char>(c) >= 0x80 || c == '\x1b';
            }))
            sample.append(bytes, start, std::min(end - start, kSampleBytes - sample.size()));
        start = end;
    }
    return sample;
}

// Names the detector gives that iconv spells otherwise.
std::string IconvSpelling(const std::string& name) {
    if (name == "ISO-8859-8-I") return "ISO-8859-8";
    return name;
}

}  // namespace

// uchardet is used rather than ICU's detector: on short subtitle texts in
// the legacy encodings of Cyrillic, Greek, Hebrew, Arabic, Central European
// and CJK scripts it names the right encoding far more often (see
// bench/charset_accuracy.cpp), and it knows CP866, which ICU does not. Its
// answers among the Latin code pages get a second opinion from the letters
// the text then holds.
std::string DetectCharset(const std::string& bytes) {
    std::unique_ptr<struct uchardet, DetectorDeleter> detector(uchardet_new());
    if (!detector) return {};
    const std::string sample = Sample(bytes);
    if (uchardet_handle_data(detector.get(), sample.data(), sample.size()) != 0) return {};
    uchardet_data_end(detector.get());
    const char* found = uchardet_get_charset(detector.get());
    std::string name = IconvSpelling(found ? found : "");
    if (name.empty() || name == "ASCII") return {};
    name = PlausibleLatinCodePage(sample, name);
    return IconvHandle("UTF-16LE", name.c_str()).IsOpen() ? name : std::string();
}
