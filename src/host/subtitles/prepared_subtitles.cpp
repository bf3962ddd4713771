#include "host/subtitles/prepared_subtitles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "bitmap/image_timeline.h"
#include "host/run/run_report.h"
#include "host/run/usage_error.h"
#include "host/subtitles/content_format.h"
#include "host/subtitles/drawn_entries.h"
#include "host/subtitles/media_track_reading.h"
#include "host/subtitles/subtitle_check.h"
#include "subtitle/open_subtitle_file.h"
#include "subtitle/reader_extensions.h"

namespace {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// What the host says of the encoding it chose, e.g. "subtitles read as
// WINDOWS-1251 (detected; --charenc to change)".
std::string EncodingNote(const SubtitleEncoding& encoding) {
    const std::string change = encoding.chosenByMark() ? "" : " (--charenc to change)";
    if (encoding.name == "style") return "subtitles read in " + encoding.reason + change;
    return "subtitles read as " + encoding.name + " (" + encoding.reason +
           (encoding.chosenByMark() ? ")" : "; --charenc to change)");
}

// How many NUL units the plug-in meets in `bytes` from `from` on: bytes of
// 8-bit text, or UTF-16LE units.
size_t NulUnits(const std::string& bytes, size_t from, bool utf16) {
    size_t count = 0;
    const size_t step = utf16 ? 2 : 1;
    for (size_t i = from; i + step <= bytes.size(); i += step)
        count += bytes[i] == '\0' && (!utf16 || bytes[i + 1] == '\0');
    return count;
}

bool ExtensionIsLowerCase(const std::string& path) {
    const size_t point = path.rfind('.');
    if (point == std::string::npos) return true;
    for (size_t i = point; i < path.size(); ++i)
        if (path[i] >= 'A' && path[i] <= 'Z') return false;
    return true;
}

// A regular file too short to hold even a byte-order mark.
bool HoldsNothing(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size < 2;
}

}  // namespace

std::string PreparedSubtitles::ReadBytes(const std::string& path) {
    std::unique_ptr<FILE, FileCloser> file(OpenSubtitleFile(path.c_str(), "rb"));
    if (!file) throw HostError(path + ": cannot be opened: " + std::strerror(errno));
    std::string bytes;
    char buffer[1 << 16];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) {
        if (bytes.size() + got > static_cast<unsigned long long>(kMaxSubtitleBytes))
            throw HostError(path + ": " + kTooLargeForSubtitles);
        bytes.append(buffer, got);
    }
    if (std::ferror(file.get()))
        throw HostError(path + ": cannot be read: " + std::strerror(errno));
    return bytes;
}

void PreparedSubtitles::ReadTrack(const SubtitleOptions& options) {
    track_ = ReadMediaTrack(path_, options.track, options.progress && !options.listing, *manager_,
                            options.warn, &spool_);
    check_ = {SubtitleCheckLevel::kOk, path_ + ": " + TrackSummary(*track_)};
    if (!options.listing)
        options.note("subtitles from " + TrackSummary(*track_) + " of '" + path_ + "'");
}

void PreparedSubtitles::ReadStyledEvents(const SubtitleOptions& options) {
    if (!options.styled) return;
    if (track_) {
        const SubtitleDocument* document = track_->source->GetText();
        if (document && document->syntax == SubtitleDocument::Syntax::kAss)
            styledEvents_ = StyledEvents::FromTrack(document->header, document->entries);
        return;
    }
    const int32_t format = manager_->ActiveFormat();
    if (format == FORMAT_ASS || format == FORMAT_ASS_U)
        styledEvents_ = StyledEvents::FromScript(ReadBytes(path_));
}

std::string PreparedSubtitles::NothingStyled() const {
    if (styledEvents_->drawn() > 0) return {};
    const size_t count = styledEvents_->count();
    return path_ + ": nothing would be drawn: " +
           (count == 0 ? std::string("libass reads no event in it")
                       : "no event with text or a drawing after time 0 (" + std::to_string(count) +
                             (count == 1 ? " event)" : " events)"));
}

VisibleTimes PreparedSubtitles::visibleTimes(const CueTimeMapping& timing) const {
    return VisibleTimes(drawnSpans(timing));
}

std::vector<VisibleTimes::Span> PreparedSubtitles::drawnSpans(const CueTimeMapping& timing) const {
    if (styledEvents_) return styledEvents_->DrawnSpans(timing);
    const ImageTimeline* images = track_ ? track_->source->GetImages() : nullptr;
    return images ? DrawnSpans(*images, timing) : DrawnSpans(*manager_, timing);
}

namespace {

// A copy of the file at `path` named for the subtitle format its content is
// in, when that is not the one its extension names and the reader of that
// one would draw nothing of it (said in a note); null otherwise.
std::unique_ptr<SubtitleCopy> CopyForContent(const std::string& path,
                                             const SubtitleOptions& options) {
    if (!options.track.empty() || !IsRegularFile(path)) return nullptr;
    const std::string format = OtherFormatByContent(path);
    if (format.empty()) return nullptr;
    const bool subRip = SyntaxOfPath(path.c_str(), true) == FORMAT_SRT;
    if (!options.listing)
        options.note("'" + path + "' is read by its content, as " + format +
                     " (libavformat's name for it): the " + (subRip ? "SubRip" : "SSA/ASS") +
                     " reader finds nothing to draw in it");
    return std::make_unique<SubtitleCopy>(path + "." + format, PreparedSubtitles::ReadBytes(path));
}

}  // namespace

PreparedSubtitles::PreparedSubtitles(const std::string& path, const SubtitleOptions& options)
    : PreparedSubtitles(path, options, CopyForContent(path, options)) {}

PreparedSubtitles::PreparedSubtitles(const std::string& original, const SubtitleOptions& options,
                                     std::unique_ptr<SubtitleCopy> content)
    : contentCopy_(std::move(content)),
      path_(contentCopy_ ? contentCopy_->path() : original),
      manager_(std::make_unique<xcSubtitleManager>()) {
    const std::string& path = path_;
    const bool media = ReadsAsMediaFile(path, options.track);
    if (!media && !options.track.empty())
        throw UsageError("--track chooses among the tracks of a media file; '" + path +
                         "' is read as a subtitle file");
    if (!media) {
        check_ = CheckSubtitleFile(path, *manager_);
        // The plain reader's limits are a file's for the plain look; the
        // styled look reads the whole script through libass.
        if (check_.level == SubtitleCheckLevel::kError && manager_->ActiveFormat() != FORMAT_NONE &&
            !manager_->IsLoaded()) {
            ReadStyledEvents(options);
            if (styledEvents_ && styledEvents_->count() > 0)
                check_ = {SubtitleCheckLevel::kOk,
                          path + ": " + std::to_string(styledEvents_->count()) +
                              " events, SSA/ASS read whole by libass for the styled look"};
        }
        if (check_.level == SubtitleCheckLevel::kError) {
            // An empty file is a subtitle file without entries: with
            // --allow-empty the burn goes on and draws nothing.
            if (!options.allowEmpty || !HoldsNothing(path)) throw HostError(check_.message);
            nothingDrawn_ = check_.message + ": nothing is drawn";
            options.warn(nothingDrawn_);
            return;
        }
    }
    if (media) {
        ReadTrack(options);
        // The plug-in draws the track from its own reading of it.
        track_->source->ForgetPictures();
        if (const ImageTimeline* images = track_->source->GetImages()) {
            if (!IsRegularFile(path))
                throw HostError(path + ": " + TrackSummary(*track_) +
                                " holds images, which are read from files only, not pipes");
            // Images have no encoding: shown is what the timeline holds.
            if (images->Count() > 0) return;
            nothingDrawn_ = path + ": " + TrackSummary(*track_) + " holds no images";
            if (options.listing) return;
            if (!options.allowEmpty)
                throw HostError(nothingDrawn_ + " (--allow-empty to go on all the same)");
            options.warn(nothingDrawn_);
            return;
        }
    }
    if (!styledEvents_) ReadStyledEvents(options);
    const std::string bytes = media ? track_->source->GetText()->bytes : ReadBytes(path);
    encoding_ = ChooseSubtitleEncoding(bytes, *manager_, options.charenc);
    // What the plug-in reads: the file, or the copy in UTF-16LE.
    size_t nulUnits =
        encoding_.copied ? 0 : NulUnits(bytes, encoding_.markLength, manager_->isUtf16);
    // A track's copy is named for its syntax, so that the plug-in reads it
    // as the file it is.
    const std::string copyName =
        media ? path + (manager_->ActiveFormat() == FORMAT_ASS ? ".ass" : ".srt") : path;
    if (encoding_.copied) {
        bool replaced = false;
        const std::string copy = Utf16LeCopy(bytes, encoding_, replaced);
        nulUnits = NulUnits(copy, 2, true);
        copy_ = std::make_unique<SubtitleCopy>(copyName, copy);
        if (replaced && !options.listing)
            options.warn(path + ": some bytes are not " + encoding_.name +
                         " and are drawn as \xef\xbf\xbd");
        manager_->Load(copy_->path().c_str());
    } else if (media ? !IsRegularFile(path) && !spool_ : !ExtensionIsLowerCase(path)) {
        // The plug-in matches extensions in lower case only, and a pipe can
        // be read only once: it reads a copy (of a piped media file, the one
        // its track was read from).
        copy_ = std::make_unique<SubtitleCopy>(copyName, bytes);
    }
    // The readers leave NUL characters out; a file that holds them is
    // damaged or not text, which the user should hear of.
    if (nulUnits > 0 && !options.listing)
        options.warn(path + ": holds " + std::to_string(nulUnits) +
                     (nulUnits == 1 ? " NUL character, which is" : " NUL characters, which are") +
                     " left out (the file may be damaged)");
    if (const std::string cut = CutEntries(path, *manager_); !cut.empty() && !options.listing)
        options.warn(cut);
    if (!options.listing) options.note(EncodingNote(encoding_));
    nothingDrawn_ = styledEvents_ ? NothingStyled() : NothingDrawn(path, *manager_, check_, bytes);
    if (options.listing) return;
    if (nothingDrawn_.empty()) {
        // A copy is read in the chosen encoding, so hints about how the
        // original would be read no longer hold.
        if (check_.level == SubtitleCheckLevel::kWarning && !encoding_.copied)
            options.warn(check_.message);
        return;
    }
    if (!options.allowEmpty)
        throw HostError(nothingDrawn_ + " (--allow-empty to go on all the same)");
    options.warn(nothingDrawn_);
}
