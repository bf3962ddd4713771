#include "host/cli/command_plugin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/cli/box_option.h"
#include "host/cli/plugin_arguments.h"
#include "host/cli/timing_options.h"
#include "host/media/frame_converter.h"
#include "host/media/reference_white.h"
#include "host/pipeline/plugin_locator.h"
#include "host/run/run_report.h"

const HostOption kForcedOnlyOption = {
    "forced-only", nullptr,
    "image subtitles (PGS, VobSub): draw only the objects flagged forced, a track flagged "
    "forced all of its own; text tracks: read the one flagged forced (in the language of "
    "--track lang=)"};

namespace {
// The plug-in options the user gave, either way.
PluginOptionList UserPluginOptions(const CommandLine& line) {
    PluginOptionList options = PluginOptionsWithTiming(line);
    AddBoxOption(line, &options);
    if (line.Has(kForcedOnlyOption.name)) options.emplace_back("forced", "1");
    return options;
}
}  // namespace

void CommandPlugin::CheckBeforeInput(const CommandLine& line,
                                     const std::function<void(const std::string&)>& warn) {
    const PluginOptionList options = UserPluginOptions(line);
    if (!line.Has("plugin")) {
        CheckPluginOptions(options);
        if (const std::string warning = MissingFaceWarning(options); !warning.empty())
            warn(warning);
    }
}

namespace {

// --hdr-white in cd/m², the default when not given; UsageError otherwise.
double HdrWhiteNits(const CommandLine& line) {
    if (!line.Has("hdr-white")) return kReferenceWhiteNits;
    const std::string text = line.Value("hdr-white");
    char* end = nullptr;
    const double nits = std::strtod(text.c_str(), &end);
    if (text.empty() || *end || !(nits >= 1 && nits <= 10000))
        throw UsageError("--hdr-white wants a brightness from 1 to 10000 cd/m\xc2\xb2, not '" +
                         text + "'");
    return nits;
}

// On PQ and HLG video the text colour is drawn at reference white, unless
// -white names the level; returns the note that says so, or "".
std::string AddReferenceWhite(const CommandLine& line, const VideoFormat& format,
                              PluginOptionList* options) {
    const double nits = HdrWhiteNits(line);
    if (!IsHdrTransfer(format.colorTransfer)) return {};
    for (const auto& option : *options)
        if (option.first == "white") return {};
    const double signal = SignalForNits(format.colorTransfer, nits);
    const int percent = std::clamp(static_cast<int>(std::lround(signal * 100)), 1, 100);
    options->emplace_back("white", std::to_string(percent));
    char note[160];
    std::snprintf(note, sizeof note,
                  "HDR video (%s): subtitle white is drawn at %g cd/m\xc2\xb2, %d%% of the "
                  "signal (--hdr-white or -white to change)",
                  format.colorTransfer == AVCOL_TRC_SMPTE2084 ? "PQ" : "HLG", nits, percent);
    return note;
}

// The frames' Y'CbCr matrix as -matrix gives it, which the plug-in blends
// in and codes image subtitles' colours for: the one the video is tagged
// with, else the one its encoding will be tagged with; RGB frames are
// blended as R'G'B' whatever it says (601).
int FrameMatrix(const VideoFormat& format) {
    if (IsRgbFormat(format.pixelFormat)) return 601;
    const AVColorSpace matrix = format.colorSpace == AVCOL_SPC_UNSPECIFIED
                                    ? GuessedMatrix(format.height)
                                    : format.colorSpace;
    switch (matrix) {
        case AVCOL_SPC_BT709:
            return 709;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL:
            return 2020;
        default:
            return 601;
    }
}

// The frames' sample range as -range gives it: 1 for full range, which
// only a tag says (full-range pixel formats tell the plug-in themselves).
int FrameRange(const VideoFormat& format) { return format.colorRange == AVCOL_RANGE_JPEG ? 1 : 0; }

}  // namespace

CommandPlugin::CommandPlugin(const CommandLine& line, const std::string& subtitles,
                             const VideoFormat& format, int copies, const StylesChoice& styles) {
    const bool ownPlugin = !line.Has("plugin");
    const bool verbose = line.Has("verbose");
    PluginOptionList options = UserPluginOptions(line);
    if (ownPlugin) {
        if (std::string note = AddReferenceWhite(line, format, &options); !note.empty())
            notes_.push_back(std::move(note));
    }
    if (ownPlugin) {
        CheckPluginOptions(options, format.height);
        options.emplace_back("matrix", std::to_string(FrameMatrix(format)));
        options.emplace_back("range", std::to_string(FrameRange(format)));
    }
    PluginOptionList styleOptions = styles.PluginOptions();
    // libass draws anamorphic frames squeezed as they will be shown.
    const AVRational sar = format.sampleAspectRatio;
    if (styles.styled && sar.num > 0 && sar.den > 0 && sar.num != sar.den)
        styleOptions.emplace_back("sar", std::to_string(sar.num) + ":" + std::to_string(sar.den));
    options.insert(options.begin(), styleOptions.begin(), styleOptions.end());
    std::vector<std::string> args =
        BuildPluginArguments(options, subtitles, format.width, format.height, ownPlugin,
                             styles.styled, line.Value("track"));
    if (verbose)
        std::fprintf(stderr, "subburn: plug-in arguments: %s\n", JoinArguments(args).c_str());
    OpenPlugin(library_, ownPlugin ? DefaultPluginPath() : line.Value("plugin"));
    const std::vector<std::vector<std::string>> argvs{args};
    for (int i = 0; i < std::max(1, copies); ++i)
        chains_.push_back(
            std::make_unique<PluginChain>(library_, argvs, i == 0 && (verbose || !ownPlugin)));
}

std::vector<PluginChain*> CommandPlugin::chains() const {
    std::vector<PluginChain*> chains;
    for (const auto& chain : chains_) chains.push_back(chain.get());
    return chains;
}
