// How exactly the plain look's colours land in frames: a magenta cue with a
// 3-pixel blue outline, drawn by the plug-in with the frames' coding named
// (-matrix, -range: blended straight into the frame) and without (through
// the BT.601 working copy, as before the host named it).
//
// 4:4:4 and R'G'B' frames: the share of the pixels the text or the outline
// covers whole that carry the colour's coding within 1 level at 8 bits (4 at
// 10 bits, 257 at 16 bits). 4:2:0 frames, beside libass as Debian's ffmpeg
// draws the same cue (its `subtitles` filter on a BT.709 frame, outlines of
// 3 and 6 frame pixels, 1.2 and 2.4 script pixels at 720 rows): of the 2x2
// blocks whose four luma samples are the colour's (within 2), the share
// whose chroma is within 1 level of it, and the mean chroma error.
//
//   bench_colour_accuracy

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hook/hook.h"
#include "hook/hook_context.h"
#include "support/text_colours.h"

namespace {

using textcolours::Coding;

// The cue runs from 0 to 5 s, so it is on screen both at the 1 s mark where Instance::Draw asks
// for a frame and in the first frame ffmpeg writes.
const char kCue[] = "1\n00:00:00,000 --> 00:00:05,000\nMagenta text, blue edge\n";

std::string TempDir() {
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/colour-accuracy-XXXXXX";
    const char* dir = mkdtemp(pattern);
    // If no directory can be made, the files go straight into /tmp under their fixed names.
    return dir ? dir : "/tmp";
}

// A plug-in instance drawing the cue on a width x height frame.
class Instance {
  public:
    Instance(const std::string& srt, int width, int height, const std::vector<std::string>& extra) {
        // The first item takes the place of a program name, as argv[0] does; the options follow
        // it.
        std::vector<std::string> items = {"colour_accuracy"};
        for (const std::string& option : textcolours::MagentaCueOptions(width, height, height / 20))
            items.push_back(option);
        items.insert(items.end(), {"-file", srt});
        items.insert(items.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        // The pointers lead into the strings of `items`, so nothing may be added to `items` from
        // here until HookConfigure returns.
        for (std::string& item : items) argv.push_back(item.data());
        argv.push_back(nullptr);
        // The configuration line would come between the table's rows.
        std::fflush(stderr);
        // The redirection works on the descriptor, not on the stream, so that output written past
        // stdio is silenced too. The copy in `saved` is what brings the real stderr back.
        const int saved = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDERR_FILENO);
        HookConfigure(&context_, static_cast<int>(items.size()), argv.data());
        // Flushed while descriptor 2 still leads to /dev/null; text left in a buffer would
        // otherwise come out after the restore, between the rows.
        std::fflush(stderr);
        if (saved >= 0) dup2(saved, STDERR_FILENO);
        if (null >= 0) close(null);
        if (saved >= 0) close(saved);
    }
    ~Instance() { HookRelease(context_); }
    void Draw(textcolours::MidFrame* frame, AVPixelFormat format, int width, int height) {
        // The time is in microseconds: 1000000 is 1 s, inside the cue.
        HookProcess(context_, frame->get(), format, width, height, 1000000);
    }
    // The state belongs to the context, so the reference holds only as long as this Instance
    // lives.
    const RenderState& state() const { return *static_cast<HookContext*>(context_)->renderState; }

  private:
    void* context_ = nullptr;
};

// Draws the cue twice per frame format, with the coding named and without, and prints both shares
// in one row. The instance and the frame are new for both passes, so the second drawing does not
// land on top of the first.
void WholePixels(const std::string& srt) {
    constexpr int kWidth = 1280, kHeight = 720;
    const struct {
        const char* name;
        AVPixelFormat format;
        std::vector<std::string> options;
        // What the samples are compared with, which is not the same as the matrix in `options`:
        // the R'G'B' rows name a matrix too, but are checked against the plain R'G'B' values.
        Coding coding;
        // One 8-bit level in the format's own steps: 65535 / 255 = 257 at 16 bits, and 4 at 10
        // bits, where two bits are added.
        int tolerance;
    } cases[] = {
        {"4:4:4 8-bit BT.601", AV_PIX_FMT_YUV444P, {"-matrix", "601"}, textcolours::kBt601, 1},
        {"4:4:4 8-bit BT.709", AV_PIX_FMT_YUV444P, {"-matrix", "709"}, textcolours::kBt709, 1},
        {"4:4:4 10-bit BT.601", AV_PIX_FMT_YUV444P10LE, {"-matrix", "601"}, textcolours::kBt601, 4},
        {"4:4:4 10-bit BT.709", AV_PIX_FMT_YUV444P10LE, {"-matrix", "709"}, textcolours::kBt709, 4},
        {"RGB24", AV_PIX_FMT_RGB24, {"-matrix", "601"}, textcolours::kRgb, 1},
        {"GBRP16", AV_PIX_FMT_GBRP16LE, {"-matrix", "709"}, textcolours::kRgb, 257},
    };
    std::printf("Pixels the text or its outline covers whole, within tolerance of the colour:\n");
    std::printf("%-22s %8s %18s %18s\n", "frames", "pixels", "coding named", "BT.601 copy");
    for (const auto& c : cases) {
        double shares[2];
        int pixels = 0;
        for (int named = 0; named < 2; ++named) {
            Instance instance(srt, kWidth, kHeight,
                              named ? c.options : std::vector<std::string>{"-matrix", "0"});
            textcolours::MidFrame frame(c.format, kWidth, kHeight);
            instance.Draw(&frame, c.format, kWidth, kHeight);
            const textcolours::Share share =
                textcolours::WholePixelsWithin(instance.state(), frame, textcolours::kMagenta,
                                               textcolours::kBlue, c.coding, c.tolerance);
            // Turns the loop's order into the table's: named = 1 fills slot 0, the "coding named"
            // column, and named = 0 fills slot 1, the "BT.601 copy" column.
            shares[1 - named] = share.Fraction();
            pixels = share.whole;
        }
        std::printf("%-22s %8d %17.1f%% %17.1f%%\n", c.name, pixels, 100 * shares[0],
                    100 * shares[1]);
    }
}

// A 4:2:0 frame's planes.
struct Planes420 {
    // The rows are packed without padding: `y` holds width * height samples, `u` and `v` a quarter
    // of that, in rows of width / 2. Blocks computes its indices from this.
    int width, height;
    std::vector<uint8_t> y, u, v;
};

// Reads through Sample rather than copying rows, which leaves any line padding behind. The casts
// keep 8 bits, so the frame must be an 8-bit one, and both sides must be even.
Planes420 FromFrame(const textcolours::MidFrame& frame, int width, int height) {
    Planes420 planes{width, height, {}, {}, {}};
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x)
            planes.y.push_back(static_cast<uint8_t>(frame.Sample(0, x, row)));
    }
    for (int row = 0; row < height / 2; ++row) {
        for (int x = 0; x < width / 2; ++x) {
            planes.u.push_back(static_cast<uint8_t>(frame.Sample(1, x, row)));
            planes.v.push_back(static_cast<uint8_t>(frame.Sample(2, x, row)));
        }
    }
    return planes;
}

struct BlockFigure {
    int blocks = 0;
    int within = 0;
    // A running sum while Blocks counts, the mean per block once it returns.
    double error = 0;
};

// The 2x2 blocks whose luma is the colour's, and how near their chroma is.
BlockFigure Blocks(const Planes420& p, const uint8_t rgb[3], const Coding& coding) {
    // Luma, then the two chroma values, as doubles, hence the comparisons with fabs.
    const std::vector<double> want = textcolours::Coded(rgb, coding, 8);
    BlockFigure figure;
    for (int cy = 0; cy < p.height / 2; ++cy) {
        for (int cx = 0; cx < p.width / 2; ++cx) {
            bool inside = true;
            for (int i = 0; i < 4; ++i) {
                // i / 2 picks the row and i % 2 the column. At width 1280, block cx = 2, cy = 1
                // has its last sample (i = 3) at 3 * 1280 + 5 = 3845.
                const int y = p.y[static_cast<size_t>(2 * cy + i / 2) * p.width + 2 * cx + i % 2];
                inside = inside && std::fabs(y - want[0]) <= 2;
            }
            // One sample off drops the block: at the edge of a glyph the chroma is rightly a mix
            // of colours and would say nothing about accuracy.
            if (!inside) continue;
            // Chroma rows are half as wide: the block cx = 2, cy = 1 is at 640 + 2 = 642.
            const size_t c = static_cast<size_t>(cy) * (p.width / 2) + cx;
            const double du = std::fabs(p.u[c] - want[1]), dv = std::fabs(p.v[c] - want[2]);
            ++figure.blocks;
            // Both chroma values must be near. With du = 1 and dv = 3 the block is not counted
            // here, yet adds 2 to the error.
            figure.within += du <= 1 && dv <= 1;
            figure.error += (du + dv) / 2;
        }
    }
    // Without a matching block the error stays 0, so a 0.00 means something only beside a block
    // count above 0.
    if (figure.blocks > 0) figure.error /= figure.blocks;
    return figure;
}

void PrintBlocks(const char* name, const Planes420& planes, const Coding& coding) {
    // The first pair spells out its type because a bare braced list gives the loop nothing to
    // deduce from; the second is converted to it.
    for (const auto& [colour, rgb] :
         {std::pair<const char*, const uint8_t*>{"text", textcolours::kMagenta},
          {"outline", textcolours::kBlue}}) {
        const BlockFigure f = Blocks(planes, rgb, coding);
        std::printf("%-34s %-8s %7d %10.1f%% %12.2f\n", name, colour, f.blocks,
                    f.blocks ? 100.0 * f.within / f.blocks : 0.0, f.error);
    }
}

// Has ffmpeg draw the cue on a grey frame tagged BT.709 and reads the raw first frame back. On
// false, `planes` is left as it was.
bool ReadLibassFrame(const std::string& dir, const std::string& srt, int width, int height,
                     int outline, Planes420* planes) {
    const std::string out = dir + "/libass.yuv";
    // The style colours are written alpha, blue, green, red: 00FF00FF is opaque magenta, 00FF0000
    // opaque blue. An SRT file gets a script 288 rows high, so a frame pixel at 720 rows is 288 /
    // 720 = 0.4 script pixels. The path stands unquoted in the filter, so it must hold no
    // character of the filter syntax, such as a colon or a comma.
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=0x808080:s=" +
        std::to_string(width) + "x" + std::to_string(height) +
        ":d=1,format=yuv420p -vf \"setparams=colorspace=bt709:color_primaries=bt709:"
        "color_trc=bt709:range=tv,subtitles=" +
        srt +
        ":force_style='FontName=DejaVu Sans,Bold=1,FontSize=20,PrimaryColour=&H00FF00FF,"
        "OutlineColour=&H00FF0000,BorderStyle=1,Outline=" +
        std::to_string(outline * 0.4) +
        ",Shadow=0'\" -frames:v 1 -f rawvideo "
        "-pix_fmt yuv420p " +
        out;
    // Also the way out when ffmpeg is not installed, as the shell then returns a non-zero status.
    if (std::system(command.c_str()) != 0) return false;
    std::ifstream file(out, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    const size_t luma = static_cast<size_t>(width) * height, chroma = luma / 4;
    // A 1280x720 frame needs 921600 + 2 * 230400 = 1382400 bytes; the ranges below would run past
    // the end of a shorter file.
    if (bytes.size() < luma + 2 * chroma) return false;
    *planes = Planes420{width,
                        height,
                        {bytes.begin(), bytes.begin() + luma},
                        {bytes.begin() + luma, bytes.begin() + luma + chroma},
                        {bytes.begin() + luma + chroma, bytes.begin() + luma + 2 * chroma}};
    return true;
}

void Subsampled(const std::string& dir, const std::string& srt, int outline) {
    constexpr int kWidth = 1280, kHeight = 720;
    std::printf(
        "\n4:2:0 8-bit BT.709, %d-pixel outline: 2x2 blocks of the colour's luma, "
        "chroma within 1 level\n",
        outline);
    std::printf("%-34s %-8s %7s %11s %12s\n", "drawn by", "colour", "blocks", "within 1",
                "mean error");
    const std::vector<std::string> width = {"-lwidth", std::to_string(outline)};
    // Counts down so that the row with the coding named is printed first.
    for (int named = 1; named >= 0; --named) {
        std::vector<std::string> options =
            named ? std::vector<std::string>{"-matrix", "709", "-range", "0"}
                  : std::vector<std::string>{"-matrix", "0"};
        options.insert(options.end(), width.begin(), width.end());
        Instance instance(srt, kWidth, kHeight, options);
        textcolours::MidFrame frame(AV_PIX_FMT_YUV420P, kWidth, kHeight);
        instance.Draw(&frame, AV_PIX_FMT_YUV420P, kWidth, kHeight);
        const Planes420 planes = FromFrame(frame, kWidth, kHeight);
        PrintBlocks(named ? "subburn, coding named" : "subburn, BT.601 copy (vs BT.709)", planes,
                    textcolours::kBt709);
        // The same planes measured against the coding the working copy uses. A good figure here
        // beside a poor one against BT.709 puts the error down to the matrix and not to the
        // chroma's resolution. Blocks are picked by the luma of the coding asked about, so the
        // block counts may differ too.
        if (!named) PrintBlocks("subburn, BT.601 copy (vs BT.601)", planes, textcolours::kBt601);
    }
    Planes420 libass;
    // The comparison is optional: without it the plug-in's rows stand and the run goes on.
    if (!ReadLibassFrame(dir, srt, kWidth, kHeight, outline, &libass)) {
        std::printf("ffmpeg with libass: not run\n");
        return;
    }
    PrintBlocks("ffmpeg + libass (vs BT.709)", libass, textcolours::kBt709);
    PrintBlocks("ffmpeg + libass (vs BT.601)", libass, textcolours::kBt601);
}

}  // namespace

int main() {
    const std::string dir = TempDir();
    const std::string srt = dir + "/cue.srt";
    // The temporary stream closes at the end of this statement, so the cue is on disk before an
    // instance opens it.
    std::ofstream(srt) << kCue;
    WholePixels(srt);
    // Both widths use the same libass.yuv; ffmpeg's -y lets the second run replace the first one's
    // file.
    for (int outline : {3, 6}) Subsampled(dir, srt, outline);
    std::remove(srt.c_str());
    std::remove((dir + "/libass.yuv").c_str());
    // rmdir takes only an empty directory, so the two files have to go first.
    rmdir(dir.c_str());
    return 0;
}
