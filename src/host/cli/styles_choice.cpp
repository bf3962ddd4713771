/*
 * Decides whether subtitles are drawn in their own ASS styles or in the plain look, and turns that
 * decision into a user note and plug-in options. ChooseStyles checks the command line and fills a
 * StylesChoice; Note and PluginOptions only read it, so they rely on its checks.
 */
#include "host/cli/styles_choice.h"

#include <sys/stat.h>

#include "host/subtitles/content_format.h"
#include "host/subtitles/media_track_reading.h"
#include "subtitle/reader_extensions.h"
#include "subtitle/subtitle_format.h"

const HostOption kStylesOption = {"styles", "file|plain",
                                  "look of .ass/.ssa files and tracks: their own styles, drawn by "
                                  "libass (file, the default), or the "
                                  "plug-in options' plain look"};
const HostOption kFontsDirOption = {"fonts-dir", "DIR", "folder of extra fonts for --styles file"};

namespace {

bool IsScript(const std::string& path) { return SyntaxOfPath(path.c_str(), false) == FORMAT_ASS; }

// stat follows symbolic links, so a link to a folder passes; a path that can't be examined counts
// as no folder.
bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string StylesChoice::Note() const {
    if (!styled) return "styles: plain look of the plug-in options";
    std::string note =
        "styles: the file's own, drawn by libass (--styles plain for the plain look)";
    // ChooseStyles fills overrides and boxIgnored only for the styled look, so the early return
    // above loses nothing.
    if (!overrides.empty()) {
        note += "; overriding them on dialogue:";
        for (const std::string& name : overrides) note += " -" + name;
    }
    if (boxIgnored)
        note += "; --box applies to the plain look only (BorderStyle 3 in a style gives its box)";
    return note;
}

PluginOptionList StylesChoice::PluginOptions() const {
    PluginOptionList options;
    if (styled) options.emplace_back("styled", "1");
    // In the plain look a folder given with --fonts-dir is still checked by ChooseStyles but not
    // passed on.
    if (styled && !fontsDir.empty()) options.emplace_back("fontsdir", fontsDir);
    if (quiet) options.emplace_back("quiet", "1");
    return options;
}

StylesChoice ChooseStyles(const CommandLine& line, const std::string& subtitles) {
    const std::string styles = line.Value("styles", "file");
    if (styles != "file" && styles != "plain")
        throw UsageError("--styles must be file or plain, not '" + styles + "'");
    StylesChoice choice;
    choice.fontsDir = line.Value("fonts-dir");
    choice.quiet = line.Has("quiet");
    if (line.Has("fonts-dir") && !IsFolder(choice.fontsDir))
        throw HostError("--fonts-dir '" + choice.fontsDir + "' is not a folder");
    // The tests below short-circuit: a name ending in .ass settles it before the track or the
    // content is looked at, and content counts only when no --track is given.
    const std::string track = line.Value("track");
    // ASS saved under another reader's name is read as ASS, and so styled.
    const bool script =
        IsScript(subtitles) ||
        (ReadsAsMediaFile(subtitles, track) && IsScriptTrack(subtitles, track)) ||
        (track.empty() && IsRegularFile(subtitles) && OtherFormatByContent(subtitles) == "ass");
    // --plugin forces the plain look even with an explicit --styles file.
    choice.styled = styles == "file" && script && !line.Has("plugin");
    if (choice.styled) {
        for (const auto& option : line.pluginOptions) {
            if (IsLookOption(option.first)) choice.overrides.push_back(option.first);
        }
        choice.boxIgnored = line.Has("box");
    }
    return choice;
}
