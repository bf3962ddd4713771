#include "host/subtitles/charset_detector.h"

#include <uchardet/uchardet.h>

#include <memory>

#include "platform/iconv_decoder.h"

namespace {

struct DetectorDeleter {
    void operator()(uchardet_t detector) const { uchardet_delete(detector); }
};

// Names the detector gives that iconv spells otherwise.
std::string IconvSpelling(const std::string& name) {
    if (name == "ISO-8859-8-I") return "ISO-8859-8";
    return name;
}

}  // namespace

// uchardet is used rather than ICU's detector: on short subtitle texts in
// the legacy encodings of Cyrillic, Greek, Hebrew, Arabic, Central European
// and CJK scripts it names the right encoding far more often (see
// bench/charset_accuracy.cpp), and it knows CP866, which ICU does not.
std::string DetectCharset(const std::string& bytes) {
    std::unique_ptr<struct uchardet, DetectorDeleter> detector(uchardet_new());
    if (!detector) return {};
    if (uchardet_handle_data(detector.get(), bytes.data(), bytes.size()) != 0) return {};
    uchardet_data_end(detector.get());
    const char* found = uchardet_get_charset(detector.get());
    const std::string name = IconvSpelling(found ? found : "");
    if (name.empty() || name == "ASCII") return {};
    return IconvHandle("UTF-16LE", name.c_str()).IsOpen() ? name : std::string();
}
