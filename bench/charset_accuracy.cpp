// How well the charset detectors name the encoding of short subtitle files:
// ICU's, uchardet's, and subburn's (uchardet with the second opinion of the
// Latin letters). Real translated sentences from the system's message
// catalogs and the real files of the test data, re-encoded with iconv in the
// legacy encodings of their script, each laid out as a small SRT file; none
// of them was looked at to make the letter tables. A detection counts as
// right when decoding with the name it gives yields the original text
// exactly (so ISO-8859-1 for Windows-1252 text without C1 bytes is right).
// Prints a table of the share of right answers by encoding.
//
//   bench_charset_accuracy [LOCALE-DIR] [TESTDATA-DIR]

#include <dirent.h>
#include <iconv.h>
#include <uchardet/uchardet.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/subtitles/charset_detector.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened yields an empty string, which the callers treat as nothing to
    // use.
    s << in.rdbuf();
    return s.str();
}

// The translations (msgstr) of a GNU message catalog, header left out.
std::vector<std::string> CatalogTranslations(const std::string& path) {
    const std::string mo = ReadFile(path);
    std::vector<std::string> out;
    // Reads a 32-bit number in the byte order of the machine, or 0 when it would run past the end
    // of the file. An empty or cut-off file therefore fails the check of the magic number below
    // instead of being read out of bounds.
    const auto word = [&mo](size_t at) -> uint32_t {
        if (at + 4 > mo.size()) return 0;
        uint32_t v;
        std::memcpy(&v, mo.data() + at, 4);
        return v;
    };
    // The magic number of a .mo file. A catalog written in the other byte order does not match
    // either and gives no sentences.
    if (word(0) != 0x950412de) return out;
    const uint32_t count = word(8);
    // The header holds the number of strings at byte 8 and the position of the table of
    // translations at byte 16. Each table entry is 8 bytes: the length, then the offset of the
    // text.
    const uint32_t table = word(16);
    // Entry 0 is the header because its msgid is empty and the entries are sorted by msgid.
    for (uint32_t i = 1; i < count; ++i) {
        const uint32_t length = word(table + 8 * i);
        const uint32_t offset = word(table + 8 * i + 4);
        // Added in 64 bits, as two 32-bit values could wrap and pass the test. The first bad entry
        // ends the reading, but the translations found so far are kept.
        if (static_cast<uint64_t>(offset) + length > mo.size()) break;
        out.emplace_back(mo, offset, length);
    }
    return out;
}

// Sentences fit for a subtitle line: one line, 12 to 90 bytes, no format
// directives or markup, and some non-ASCII letters.
bool SubtitleLike(const std::string& s) {
    // The limits count UTF-8 bytes, so 90 is about 45 Cyrillic letters or 30 Chinese characters.
    if (s.size() < 12 || s.size() > 90) return false;
    if (s.find_first_of("%\n\t<>{}\\_$|@") != std::string::npos) return false;
    // Counts bytes with the high bit set, not letters: six are three two-byte letters or two
    // three-byte characters.
    return std::count_if(s.begin(), s.end(), [](char c) { return (c & 0x80) != 0; }) >= 6;
}

std::vector<std::string> Sentences(const std::string& dir, size_t wanted) {
    std::vector<std::string> out;
    DIR* d = opendir(dir.c_str());
    // A locale that is not installed gives no sentences, and main then skips its script.
    if (!d) return out;
    std::vector<std::string> files;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".mo") == 0 &&
            name.rfind("iso_", 0) != 0)
            files.push_back(dir + "/" + name);
    }
    closedir(d);
    // readdir returns names in no fixed order; sorting keeps the choice of sentences the same from
    // run to run.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        for (const std::string& s : CatalogTranslations(file)) {
            if (SubtitleLike(s)) out.push_back(s);
        }
    }
    // Spread the choice over all catalogs.
    std::vector<std::string> chosen;
    // With 2000 sentences and 400 wanted the step is 5, which takes numbers 0, 5, 10 and so on up
    // to 1995. With fewer than wanted the step is 1 and all are taken. `wanted` must not be 0.
    const size_t step = std::max<size_t>(1, out.size() / wanted);
    for (size_t i = 0; i < out.size() && chosen.size() < wanted; i += step)
        chosen.push_back(out[i]);
    return chosen;
}

// Strict conversion; false when `from` cannot be converted into `to`.
bool Convert(const std::string& from, const char* fromCode, const char* toCode, std::string& to) {
    iconv_t cd = iconv_open(toCode, fromCode);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // Room for four output bytes per input byte and a little more. Should it still run out, iconv
    // reports an error and the conversion counts as failed.
    to.assign(from.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(from.data());
    size_t inLeft = from.size();
    char* out = to.data();
    size_t outLeft = to.size();
    // Returns -1 at the first byte sequence that is invalid, cut off or has no counterpart in the
    // target.
    const size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
    // The second call, without input, writes out whatever a stateful encoding still holds back. It
    // runs only if the first one succeeded.
    const bool ok = rc != static_cast<size_t>(-1) &&
                    iconv(cd, nullptr, nullptr, &out, &outLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    // Cut to what was written, also after a failure, so `to` may then hold the converted
    // beginning. Callers go by the return value.
    to.resize(to.size() - outLeft);
    return ok && rc == 0;  // rc > 0: irreversible conversions happened
}

std::string Srt(const std::vector<std::string>& lines, size_t first, size_t cues) {
    std::string out;
    char timing[128];
    for (size_t i = 0; i < cues; ++i) {
        // Cue i starts at 2 * i seconds and lasts 1.5: i = 31 gives 00:01:02,000 --> 00:01:03,500.
        // The start second is even, so the end stays within the same minute.
        std::snprintf(timing, sizeof timing, "%zu\r\n00:%02zu:%02zu,000 --> 00:%02zu:%02zu,500\r\n",
                      i + 1, i / 30, i * 2 % 60, i / 30, (i * 2 + 1) % 60);
        out += timing + lines[(first + i) % lines.size()] + "\r\n\r\n";
    }
    return out;
}

std::string Icu(const std::string& bytes) {
    // ICU calls do nothing once the status holds an error, so a failure anywhere in the chain can
    // be tested at the end.
    UErrorCode status = U_ZERO_ERROR;
    UCharsetDetector* d = ucsdet_open(&status);
    ucsdet_setText(d, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    const UCharsetMatch* match = ucsdet_detect(d, &status);
    // Copied into a string here because the match and its name belong to the detector, which is
    // closed next.
    std::string name = match && U_SUCCESS(status) ? ucsdet_getName(match, &status) : "";
    ucsdet_close(d);
    return U_SUCCESS(status) ? name : "";
}

std::string Uchardet(const std::string& bytes) {
    uchardet_t d = uchardet_new();
    uchardet_handle_data(d, bytes.data(), bytes.size());
    // Tells the detector that no more data follows; it settles on its answer only now.
    uchardet_data_end(d);
    // The returned text belongs to the detector, so it is copied before the delete. It is empty
    // when no charset was recognised.
    std::string name = uchardet_get_charset(d);
    uchardet_delete(d);
    return name;
}

// Names the detectors give that iconv spells otherwise.
std::string IconvName(const std::string& name) {
    // The two names differ in the direction the text is stored in, not in the bytes of the
    // letters.
    if (name == "ISO-8859-8-I") return "ISO-8859-8";
    if (name == "MAC-CYRILLIC" || name == "x-mac-cyrillic") return "MAC-CYRILLIC";
    return name;
}

bool DecodesTo(const std::string& bytes, const std::string& name, const std::string& utf8) {
    if (name.empty()) return false;
    std::string back;
    // A name that iconv does not know makes Convert fail, so it counts as a wrong answer too.
    return Convert(bytes, IconvName(name).c_str(), "UTF-8", back) && back == utf8;
}

constexpr int kDetectors = 3;

struct Tally {
    // Index 0 is ICU, 1 uchardet and 2 subburn. Count fills the arrays in this order and the
    // printing in main relies on it.
    int right[kDetectors] = {0, 0, 0};
    int total = 0;
    std::map<std::string, int> wrong[kDetectors];
};

void Count(Tally& tally, const std::string& bytes, const std::string& utf8) {
    const std::string names[kDetectors] = {Icu(bytes), Uchardet(bytes), DetectCharset(bytes)};
    ++tally.total;
    // Each detector gets one mark per text, so its right answers and the counts in its `wrong` map
    // add up to `total`.
    for (int k = 0; k < kDetectors; ++k) {
        if (DecodesTo(bytes, names[k], utf8))
            ++tally.right[k];
        else
            ++tally.wrong[k][names[k].empty() ? "(none)" : names[k]];
    }
}

std::string Worst(const std::map<std::string, int>& wrong) {
    std::string out;
    std::vector<std::pair<int, std::string>> sorted;
    for (const auto& [name, n] : wrong) sorted.push_back({n, name});
    // Largest count first; equal counts come in reverse order of name. Of CP1251 7, KOI8-R 2 and
    // CP866 1 the result is "CP1251 7, KOI8-R 2".
    std::sort(sorted.rbegin(), sorted.rend());
    for (size_t i = 0; i < sorted.size() && i < 2; ++i)
        out += (i ? ", " : "") + sorted[i].second + " " + std::to_string(sorted[i].first);
    return out;
}

struct Script {
    const char* name;
    const char* locale;
    std::vector<const char*> encodings;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string localeDir = argc > 1 ? argv[1] : "/usr/share/locale";
    const std::string testdata =
        argc > 2 ? argv[2] : std::string(SUBBURN_SOURCE_DIR) + "/../shared/testdata/subtitles";
    const Script scripts[] = {
        {"Cyrillic (ru)", "ru", {"CP1251", "KOI8-R", "CP866", "ISO-8859-5"}},
        {"Cyrillic (uk)", "uk", {"CP1251", "KOI8-U"}},
        {"Greek", "el", {"CP1253", "ISO-8859-7"}},
        {"Hebrew", "he", {"CP1255", "ISO-8859-8"}},
        {"Arabic", "ar", {"CP1256", "ISO-8859-6"}},
        {"Central European (pl)", "pl", {"CP1250", "ISO-8859-2"}},
        {"Central European (cs)", "cs", {"CP1250", "ISO-8859-2"}},
        {"Central European (hu)", "hu", {"CP1250", "ISO-8859-2"}},
        {"Romanian", "ro", {"ISO-8859-16", "CP1250"}},
        {"Turkish", "tr", {"CP1254", "ISO-8859-9"}},
        {"Western (fr)", "fr", {"CP1252"}},
        {"Western (de)", "de", {"CP1252", "ISO-8859-15"}},
        {"Western (es)", "es", {"CP1252"}},
        {"Chinese (simplified)", "zh_CN", {"GB18030"}},
        {"Chinese (traditional)", "zh_TW", {"BIG5"}},
        {"Japanese", "ja", {"SHIFT_JIS", "EUC-JP"}},
        {"Korean", "ko", {"EUC-KR"}},
    };
    const size_t cueCounts[] = {3, 10, 40};
    const int samples = 30;
    std::printf("%-24s %-11s %5s  %14s  %14s  %14s   %-28s %s\n", "script", "encoding", "cues",
                "ICU", "uchardet", "subburn", "uchardet's wrong answers",
                "subburn's wrong answers");
    int grand[kDetectors] = {0, 0, 0};
    int grandTotal = 0;
    for (const Script& script : scripts) {
        const std::vector<std::string> lines =
            Sentences(localeDir + "/" + script.locale + "/LC_MESSAGES", 400);
        // Also the way out for a missing locale directory. The script is named in the output but
        // adds nothing to the totals.
        if (lines.size() < 50) {
            std::printf("%-24s (too few sentences in %s)\n", script.name, localeDir.c_str());
            continue;
        }
        for (const char* encoding : script.encodings) {
            for (size_t cues : cueCounts) {
                Tally tally;
                for (int s = 0; s < samples; ++s) {
                    // Sentences the encoding cannot hold are left out.
                    std::vector<std::string> fit;
                    std::string bytes;
                    for (size_t i = 0; fit.size() < cues && i < lines.size(); ++i) {
                        // Each sample starts 13 sentences after the one before and moves on by 7:
                        // sample 2 takes 26, 33, 40 and so on. With the full 400 sentences no line
                        // comes twice in a sample, since 7 and 400 share no factor.
                        const std::string& line = lines[(s * 13 + i * 7) % lines.size()];
                        // Here `bytes` is only scratch space; what matters is whether the line
                        // converts. The line is kept in UTF-8.
                        if (Convert(line, "UTF-8", encoding, bytes)) fit.push_back(line);
                    }
                    // A sample that could not be filled is not counted at all, so the printed
                    // total can be below 30.
                    if (fit.size() < cues) continue;
                    const std::string utf8 = Srt(fit, 0, cues);
                    // Every line has been converted by itself above and the numbers and timings
                    // are ASCII, so the result is not tested again.
                    Convert(utf8, "UTF-8", encoding, bytes);
                    Count(tally, bytes, utf8);
                }
                for (int k = 0; k < kDetectors; ++k) grand[k] += tally.right[k];
                grandTotal += tally.total;
                std::printf("%-24s %-11s %5zu", script.name, encoding, cues);
                // If no sample could be filled, the max keeps the division defined and the column
                // shows 0/0 and 0%.
                for (int k = 0; k < kDetectors; ++k)
                    std::printf("  %4d/%-3d %4.0f%%", tally.right[k], tally.total,
                                100.0 * tally.right[k] / std::max(1, tally.total));
                std::printf("   %-28s %s\n", Worst(tally.wrong[1]).c_str(),
                            Worst(tally.wrong[2]).c_str());
            }
        }
    }
    // The real 8-bit files of the test data that are not UTF-8.
    const struct {
        const char* file;
        const char* encoding;
    } real[] = {
        {"alexp_4989_ES.srt", "CP1252"},
        {"ums_polish-iso-8859-2.srt", "ISO-8859-2"},
    };
    for (const auto& r : real) {
        const std::string bytes = ReadFile(testdata + "/" + r.file);
        std::string utf8;
        // A file that is missing or does not decode with its stated encoding is left out without a
        // message.
        if (bytes.empty() || !Convert(bytes, r.encoding, "UTF-8", utf8)) continue;
        Tally tally;
        // The tally covers a single text, so right[k] is 0 or 1 and serves as a yes or no below.
        Count(tally, bytes, utf8);
        for (int k = 0; k < kDetectors; ++k) grand[k] += tally.right[k];
        grandTotal += tally.total;
        // For a wrong answer the detector runs once more to get the name it gave. The temporary
        // strings live until printf returns, so their c_str() pointers hold.
        std::printf("%-24s %-11s %5s  %14s  %14s  %14s\n", r.file, r.encoding, "file",
                    tally.right[0] ? "right" : ("wrong: " + Icu(bytes)).c_str(),
                    tally.right[1] ? "right" : ("wrong: " + Uchardet(bytes)).c_str(),
                    tally.right[2] ? "right" : ("wrong: " + DetectCharset(bytes)).c_str());
    }
    // Every text weighs the same here: a script with four encodings counts four times as much as
    // one with a single encoding, and a real file counts as one sample.
    std::printf("\nall: ICU %d/%d (%.1f%%), uchardet %d/%d (%.1f%%), subburn %d/%d (%.1f%%)\n",
                grand[0], grandTotal, 100.0 * grand[0] / std::max(1, grandTotal), grand[1],
                grandTotal, 100.0 * grand[1] / std::max(1, grandTotal), grand[2], grandTotal,
                100.0 * grand[2] / std::max(1, grandTotal));
    return 0;
}
