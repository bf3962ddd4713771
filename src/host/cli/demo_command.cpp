// subburn demo [OUTPUT]: burns the bundled example subtitles into a
// generated clip with sound, and writes a preview picture beside it.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/cli/command_line.h"
#include "host/cli/command_run.h"
#include "host/cli/commands.h"
#include "host/cli/plugin_arguments.h"
#include "host/media/frame_at_time.h"
#include "host/media/picture_writer.h"
#include "host/media/test_pattern.h"
#include "host/pipeline/burn_pipeline.h"
#include "host/pipeline/plugin_locator.h"
#include "host/run/cancellation.h"
#include "host/run/run_report.h"
#include "host/run/temporary_output.h"
#include "host/subtitles/subtitle_check.h"

namespace {
// PrintDemoHelp prints this path and Demo falls back to it when no OUTPUT is given, so the help
// text and the behaviour change together.
constexpr const char* kDefaultOutput = "out/demo.mp4";
constexpr int64_t kPreviewTimeUs = 6000000;  // both subtitle files show a CJK line

const std::vector<HostOption> kDemoOptions = {
    {"plugin", "PATH", "frame-hook plug-in to load (default: the built libsubburn.so)"},
    {"quiet", nullptr, "no progress line and no summary"},
    {"verbose", nullptr, "print the plug-in's argument vectors and its messages"},
    {"help", nullptr, "show this help"},
};

void PrintDemoHelp(FILE* out) {
    std::fprintf(out,
                 "usage: subburn demo [OUTPUT]\n\n"
                 "Generates an 8-second 1280x720 clip with a test pattern and a tone, burns\n"
                 "the bundled demo.srt (bottom, white) and demo.ass (top, yellow) into it\n"
                 "and writes OUTPUT (default %s) and a preview PNG beside it.\n"
                 "An OUTPUT that begins with '-' goes after '--': subburn demo -- -demo.mp4\n\n"
                 "options:\n",
                 kDefaultOutput);
    PrintHostOptions(out, kDemoOptions);
}

// Swaps or appends an extension, looking only at the last path component. "out/demo.mp4" with
// ".png" becomes "out/demo.png". In "out.d/demo" the last dot, at 3, lies before the slash, at 5,
// so it belongs to the directory and the result is "out.d/demo.png".
std::string WithExtension(const std::string& path, const std::string& extension) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + extension;
    return path.substr(0, dot) + extension;
}

// Creates one level only: for "a/b/c.mp4" it makes "a/b", and if "a" is missing mkdir fails and a
// HostError is thrown. A bare file name or a file directly under the root has no directory to
// make.
void MakeParentDirectory(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return;
    std::string dir = path.substr(0, slash);
    // EEXIST counts as success, so a second run into the same directory works.
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST)
        throw HostError("cannot create '" + dir + "': " + std::strerror(errno));
}

// A private scratch directory, removed with what it holds.
class ScratchDirectory {
  public:
    ScratchDirectory() {
        // An empty TMPDIR is treated like one that is not set.
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/subburn-demo-XXXXXX";
        // mkdtemp replaces the six X's in the string's own buffer, so `pattern` holds the real
        // directory name only after this call.
        if (!mkdtemp(pattern.data()))
            throw HostError("cannot create a temporary directory: " +
                            std::string(std::strerror(errno)));
        path_ = pattern;
    }
    // rmdir removes only an empty directory, so the file has to go first. Another file placed in
    // the scratch directory needs its own unlink here. Errors are ignored, as a destructor has
    // nobody to report them to.
    ~ScratchDirectory() {
        unlink(File("source.mkv").c_str());
        rmdir(path_.c_str());
    }
    // One object owns the directory. A copy's destructor would delete it while the other object
    // still uses it.
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    std::string File(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Builds one vector per subtitle file, both with defaults spelt out, since the two instances run
// in one process and the second would otherwise keep the first one's values.
std::vector<std::vector<std::string>> DemoPluginArguments(int width, int height) {
    std::vector<std::vector<std::string>> argvs;
    argvs.push_back(BuildPluginArguments({}, DemoDataPath("demo.srt"), width, height, true));
    // The second file moves to the top through fy: at a height of 720, 15840 / 100 gives 158. fr,
    // fg and fb make its text yellow.
    PluginOptionList top = {
        {"fy", std::to_string(height * 22 / 100)}, {"fr", "255"}, {"fg", "220"}, {"fb", "0"}};
    argvs.push_back(BuildPluginArguments(top, DemoDataPath("demo.ass"), width, height, true));
    return argvs;
}

int Demo(const CommandLine& line) {
    if (line.positionals.size() > 1)
        throw UsageError(std::string("demo takes at most one OUTPUT (") + kDashNameHint + ")");
    std::string outputPath = line.positionals.empty() ? kDefaultOutput : line.positionals[0];
    std::string previewPath = WithExtension(outputPath, ".png");
    bool quiet = line.Has("quiet");
    bool verbose = line.Has("verbose");
    std::string pluginPath = line.Has("plugin") ? line.Value("plugin") : DefaultPluginPath();

    TestPattern pattern;
    auto argvs = DemoPluginArguments(pattern.width, pattern.height);
    if (verbose)
        for (const auto& args : argvs)
            std::fprintf(stderr, "subburn: plug-in arguments: %s\n", JoinArguments(args).c_str());
    // args[2] is the subtitle path, because BuildPluginArguments starts with the program name,
    // "-file" and the path. This check and the plug-in loading come before the output directory
    // and the clip are made.
    for (const auto& args : argvs) RequireSubtitlesShow(args[2]);
    PluginLibrary library;
    OpenPlugin(library, pluginPath);

    CancellationScope cancellation;
    MakeParentDirectory(outputPath);
    // Declared before `input`, so on the way out the clip is closed first and then deleted with
    // its directory.
    ScratchDirectory scratch;
    std::string source = scratch.File("source.mkv");
    pattern.encoder.crf = 16;
    pattern.encoder.preset = "veryfast";
    if (!quiet)
        std::fprintf(stderr, "subburn: generating a test clip (%d frames)\n", pattern.frames);
    WriteTestPattern(source, pattern);
    ThrowIfCancelled();

    InputVideo input(source);
    BurnSettings settings;
    settings.output = outputPath;
    settings.showProgress = !quiet;
    {
        // The inner block ends this chain and the temporary output before the preview chain is
        // built. An exception in BurnVideo skips Commit.
        PluginChain chain(library, argvs, verbose);
        TemporaryOutput target(outputPath, {});
        BurnVideo(input, {&chain}, settings, target, PrintWarning);
        target.Commit();
    }
    // A second chain from the same vectors. It starts with the same settings as the first because
    // the defaults are spelt out in them.
    PluginChain previewChain(library, argvs, verbose);
    int64_t frameTimeUs = 0;
    FramePtr frame = DecodeFrameAt(input, kPreviewTimeUs, &frameTimeUs);
    AVFrame* upright = input.Upright(frame.get());
    // Draws for the time of the decoded frame, which may differ from the time asked for. The
    // drawing is done in place, and WritePicture then takes the same frame.
    previewChain.Process(upright, frameTimeUs);
    ThrowIfCancelled();
    WritePicture(upright, previewPath, {});
    if (!quiet)
        std::fprintf(stderr, "subburn: wrote '%s' and '%s'\n", outputPath.c_str(),
                     previewPath.c_str());
    return 0;
}
}  // namespace

int RunDemoCommand(int argc, char** argv) {
    return RunCommand("demo", argc, argv, kDemoOptions, PrintDemoHelp, Demo);
}
