#pragma once
// A subtitle file made ready for the plug-in before a burn or preview: its
// encoding chosen (and said), a UTF-16LE copy made where the plug-in cannot
// read that encoding itself, and the check that something will be drawn.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/run/run_report.h"
#include "host/subtitles/pipe_spool.h"
#include "host/subtitles/styled_events.h"
#include "host/subtitles/subtitle_check.h"
#include "host/subtitles/subtitle_copy.h"
#include "host/subtitles/subtitle_encoding.h"
#include "host/subtitles/visible_times.h"
#include "subtitle/cue_time_mapping.h"
#include "subtitle/xc_subtitle_manager.h"
#include "track/loaded_track.h"

struct SubtitleOptions {
    std::string charenc;      // --charenc, empty when not given
    bool allowEmpty = false;  // --allow-empty: nothing drawn is a warning only
    std::string track;        // --track, for a media file; empty: its default track
    bool progress = false;    // a progress line while a media file's packets are read
    // Drawn in the styled look: an ASS/SSA script is read whole by libass,
    // and what it draws decides whether anything is drawn, and when.
    bool styled = false;
    // For listings: print nothing, and leave a file of which nothing would be
    // drawn to the caller (nothingDrawn()).
    bool listing = false;
    // Where its warnings and its note of the encoding go (--quiet: the note
    // goes nowhere, unless a command records it, as burn's report does).
    std::function<void(const std::string&)> warn = PrintWarning;
    std::function<void(const std::string&)> note = PrintNote;
};

class PreparedSubtitles {
  public:
    // Throws HostError when the file will not show: it cannot be read, the
    // plug-in does not take it, or nothing of it would be drawn (unless
    // `options.allowEmpty`); UsageError for an unknown --charenc.
    PreparedSubtitles(const std::string& path, const SubtitleOptions& options);

    // The file to name to the plug-in: the copy, or the original.
    const std::string& pluginPath() const {
        return copy_ ? copy_->path() : spool_ ? spool_->path() : path_;
    }
    // The track read, when the file is a media file rather than a .srt, .ssa
    // or .ass file; null otherwise.
    const LoadedTrack* track() const { return track_.get(); }
    const SubtitleEncoding& encoding() const { return encoding_; }
    // The manager that has loaded pluginPath(), as the plug-in will.
    xcSubtitleManager& manager() const { return *manager_; }
    // When what is drawn shows on the video, through the plug-in's mapping
    // `timing` of file times to media times: the manager's entries, or a
    // track's images.
    VisibleTimes visibleTimes(const CueTimeMapping& timing) const;
    // The same, one span per entry or image, in file order.
    std::vector<VisibleTimes::Span> drawnSpans(const CueTimeMapping& timing) const;
    // Why nothing of the file would be drawn, naming it; empty when
    // something would.
    const std::string& nothingDrawn() const { return nothingDrawn_; }
    // The check of the file as it is on disk.
    const SubtitleCheck& check() const { return check_; }

    // The whole file at `path`; HostError naming it when it cannot be read
    // or is too large for a subtitle file.
    static std::string ReadBytes(const std::string& path);

  private:
    // Reads `path`, or `content` in its place when that is not null.
    PreparedSubtitles(const std::string& path, const SubtitleOptions& options,
                      std::unique_ptr<SubtitleCopy> content);
    // The media file's track, read into track_ and, when it is text, loaded
    // into the manager.
    void ReadTrack(const SubtitleOptions& options);

    // A copy of a file named for one reader that holds another format,
    // named for that format; what is read in its place.
    std::unique_ptr<SubtitleCopy> contentCopy_;
    std::string path_;
    // The styled look's reading of the script, for a script drawn in it.
    void ReadStyledEvents(const SubtitleOptions& options);
    // Why nothing of the styled reading would be drawn; empty when something
    // would.
    std::string NothingStyled() const;

    std::shared_ptr<const LoadedTrack> track_;
    std::optional<StyledEvents> styledEvents_;
    SubtitleCheck check_;
    std::string nothingDrawn_;
    SubtitleEncoding encoding_;
    std::unique_ptr<SubtitleCopy> copy_;
    // A piped media file's copy, whose track the plug-in reads as the host
    // did: every event, with its own times.
    std::unique_ptr<PipeSpool> spool_;
    std::unique_ptr<xcSubtitleManager> manager_;
};
