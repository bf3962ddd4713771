// Drives the built plug-in the way a frame-hook host does: dlopen, the three
// functions by name, frames of several pixel formats and sizes.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "host/plugin_library.h"
#include "platform/picture.h"
#include "support/arg_vector.h"
#include "support/test_paths.h"

using testpaths::Fixture;

namespace {

// The library is opened by the first test that asks and then shared by the rest. If that fails,
// the failure is recorded once, in that test, and later callers get the unopened object.
const PluginLibrary& Plugin() {
    static PluginLibrary library;
    static std::once_flag once;
    std::call_once(once, [] {
        std::string error;
        if (!library.Open(testpaths::PluginPath(), &error)) {
            ADD_FAILURE() << testpaths::PluginPath() << ": " << error;
        }
    });
    return library;
}

// A packed picture filled with a smooth pattern. The buffer is padded as
// decoders pad theirs: the converters may read a little past a plane's end.
class TestPicture {
  public:
    // Byte values follow the row, 80 + row % 64, where the row is found from the first plane's
    // line size. The loop tests ok_ before it divides, because a picture that could not be filled
    // may have a line size of 0.
    TestPicture(AVPixelFormat format, int width, int height) {
        size_ = avpicture_get_size(format, width, height);
        // A format whose size cannot be computed gives a negative number. ok() then stays false,
        // and the picture must not be used.
        if (size_ <= 0) return;
        buffer_.assign(static_cast<size_t>(size_) + kPadding, 0);
        ok_ = avpicture_fill(&picture_, buffer_.data(), format, width, height) >= 0;
        // Rows change slowly, so that chroma subsampling loses little.
        for (int i = 0; ok_ && i < size_; ++i) buffer_[i] = 80 + (i / picture_.linesize[0]) % 64;
    }
    bool ok() const { return ok_; }
    AVPicture* get() { return &picture_; }
    // The padding is left out, so size_ bytes of picture are compared.
    std::vector<uint8_t> Bytes() const {
        return std::vector<uint8_t>(buffer_.begin(), buffer_.begin() + size_);
    }

  private:
    static constexpr size_t kPadding = 64;
    std::vector<uint8_t> buffer_;
    AVPicture picture_{};
    bool ok_ = false;
    int size_ = 0;
};

// Returns the largest difference at one position, over the length of the shorter buffer; two empty
// buffers give 0.
int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

TEST(PluginTest, ExportsExactlyTheThreeEntryPoints) {
    // -D lists the dynamic symbols, which a host can find by name, and --defined-only drops those
    // the library imports. The quotes keep a path with spaces in one piece.
    std::string command = "nm -D --defined-only '" + testpaths::PluginPath() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        char address[64], type[8], name[400];
        // Each line holds an address, a type letter and a name. The widths are one less than the
        // buffers, to leave room for the terminator.
        if (std::sscanf(line, "%63s %7s %399s", address, type, name) == 3) names.insert(name);
    }
    // Checked before the names, so that a failing nm is not mistaken for a library without
    // exports.
    ASSERT_EQ(pclose(pipe), 0);
    // The sets must be equal, so a helper that becomes visible by accident fails the test just as
    // a missing entry point does.
    EXPECT_EQ(names, (std::set<std::string>{"Configure", "Process", "Release"}));
}

// YUV420P is the working format and has to come back unchanged; the others may differ by up to 8
// per byte. The size 33x17 makes the chroma planes round up, to 17x9.
TEST(PluginTest, FramesKeepSizeFormatAndContentWithoutSubtitles) {
    struct Case {
        AVPixelFormat format;
        int width, height;
        int tolerance;  // what the round trip through 4:2:0 may change
    } cases[] = {
        {PIX_FMT_YUV420P, 64, 48, 0}, {PIX_FMT_YUV420P, 33, 17, 0}, {PIX_FMT_RGB24, 64, 48, 8},
        {PIX_FMT_RGB24, 33, 17, 8},   {PIX_FMT_YUYV422, 64, 48, 8}, {PIX_FMT_BGR24, 1920, 1080, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(av_get_pix_fmt_name(c.format)) + " " + std::to_string(c.width) +
                     "x" + std::to_string(c.height));
        PluginInstance instance(Plugin());
        ArgVector args(
            {"subburn", "-width", std::to_string(c.width), "-height", std::to_string(c.height)});
        EXPECT_EQ(instance.Start(args.argc(), args.argv()), 0);
        ASSERT_NE(instance.context(), nullptr);
        TestPicture frame(c.format, c.width, c.height);
        ASSERT_TRUE(frame.ok());
        std::vector<uint8_t> before = frame.Bytes();
        // The host goes on using its own buffers, so the result must be written into them and the
        // plane pointer must not be replaced.
        uint8_t* plane = frame.get()->data[0];
        instance.Process(frame.get(), c.format, c.width, c.height, 40000);
        EXPECT_EQ(frame.get()->data[0], plane) << "processed in place";
        EXPECT_LE(MaxDifference(before, frame.Bytes()), c.tolerance);
    }
}

TEST(PluginTest, NullInstanceNullPictureAndEmptyFramesAreHarmless) {
    // Calls the entry points directly, since the wrapper supplies its own instance and a null one
    // is wanted here.
    Plugin().process(nullptr, nullptr, PIX_FMT_YUV420P, 64, 48, 0);
    Plugin().release(nullptr);

    PluginInstance instance(Plugin());
    ArgVector args({"subburn", "-width", "64", "-height", "48"});
    instance.Start(args.argc(), args.argv());
    TestPicture frame(PIX_FMT_RGB24, 64, 48);
    std::vector<uint8_t> before = frame.Bytes();
    instance.Process(nullptr, PIX_FMT_RGB24, 64, 48, 0);
    // The loop value serves as the width in the first call and as the height in the second, so 0
    // and -1 are tried for both.
    for (int width : {0, -1}) {
        instance.Process(frame.get(), PIX_FMT_RGB24, width, 48, 0);
        instance.Process(frame.get(), PIX_FMT_RGB24, 64, width, 0);
    }
    EXPECT_EQ(frame.Bytes(), before);
}

TEST(PluginTest, ConfigureWritesItsLineAndAlwaysReturnsZero) {
    // The program name alone is a complete argument list, and it is counted, hence argc=1 in the
    // message.
    ArgVector args({"libsubburn.so"});
    testing::internal::CaptureStderr();
    void* context = nullptr;
    int rc = Plugin().configure(&context, args.argc(), args.argv());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 0);
    EXPECT_NE(context, nullptr);
    EXPECT_EQ(err, "Called with argc=1\n");
    // The instance came from the raw function, so no wrapper releases it.
    Plugin().release(context);
}

// The parser's exit runs inside the host's process, so configure does not return and there is no
// instance to release. EXPECT_EXIT confines this to a child process.
TEST(PluginDeathTest, OptionErrorsEndTheHostProcess) {
    EXPECT_EXIT(
        {
            ArgVector args({"subburn", "-width", "64", "-Width", "64"});
            void* context = nullptr;
            Plugin().configure(&context, args.argc(), args.argv());
        },
        ::testing::ExitedWithCode(1), "^subburn: unrecognized option '-Width'\n$");
    EXPECT_EXIT(
        {
            ArgVector args({"subburn", "-file"});
            void* context = nullptr;
            Plugin().configure(&context, args.argc(), args.argv());
        },
        ::testing::ExitedWithCode(1), "^subburn: missing argument for option '-file'\n$");
}

// Log lines that the plug-in sends through libavutil.
std::vector<std::string>* gLogLines = nullptr;
// libavutil takes a plain function, so the target is a global pointer; while it is null, messages
// are dropped. Levels other than AV_LOG_PANIC are ignored, and a line is cut at 255 characters.
void CollectLog(void*, int level, const char* format, va_list args) {
    if (!gLogLines || level != AV_LOG_PANIC) return;
    char line[256];
    std::vsnprintf(line, sizeof line, format, args);
    gLogLines->push_back(line);
}

TEST(PluginTest, ConverterFailuresAreLoggedAndLeaveTheFrame) {
    std::vector<std::string> lines;
    gLogLines = &lines;
    // The callback is global to libavutil, which is how the test sees messages that come from
    // inside the plug-in. Every test that sets it has to put the default back.
    av_log_set_callback(CollectLog);

    PluginInstance instance(Plugin());
    ArgVector args({"subburn", "-width", "16", "-height", "16"});
    instance.Start(args.argc(), args.argv());
    // Bayer input can be read but not written; a hardware format neither.
    TestPicture bayer(AV_PIX_FMT_BAYER_BGGR8, 16, 16);
    std::vector<uint8_t> before = bayer.Bytes();
    instance.Process(bayer.get(), AV_PIX_FMT_BAYER_BGGR8, 16, 16, 0);
    EXPECT_EQ(bayer.Bytes(), before);
    TestPicture rgb(PIX_FMT_RGB24, 16, 16);
    // The RGB picture just lends valid pointers; the format number passed with it claims a
    // hardware surface, for which the converter to the working format cannot be made.
    instance.Process(rgb.get(), AV_PIX_FMT_CUDA, 16, 16, 0);

    av_log_set_callback(av_log_default_callback);
    // The pointer refers to a local vector, so it must be cleared before the test returns.
    gLogLines = nullptr;
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Cannot initialize the fromRGB conversion context\n",
                                        "Cannot initialize the toRGB conversion context\n"}));
}

// A picture whose every plane ends exactly where an inaccessible page
// begins, with rows as short as the format allows: what the host promises
// and nothing more.
class GuardedPicture {
  public:
    // Each plane gets its own mapping: its bytes rounded up to whole pages, then one guard page.
    // With 4096-byte pages a plane of 5000 bytes maps 8192 + 4096, and its data starts at offset
    // 3192 so that its last byte touches the guard.
    GuardedPicture(AVPixelFormat format, int width, int height) {
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
        // A palette is a plane of its own here.
        const bool palette = (desc->flags & AV_PIX_FMT_FLAG_PAL) != 0;
        // av_pix_fmt_count_planes goes by the colour components and does not count the palette, so
        // a second plane is added by hand.
        const int planes = palette ? 2 : av_pix_fmt_count_planes(format);
        for (int plane = 0; plane < planes; ++plane) {
            // 256 entries of four bytes each, whatever the size of the picture.
            size_t bytes = 256 * 4;  // a palette
            if (!(plane == 1 && palette)) {
                // Planes 1 and 2 may have fewer rows, rounded up: 481 rows with a shift of 1 give
                // 241. Planes 0 and 3 keep the full height.
                const int shift = (plane == 1 || plane == 2) ? desc->log2_chroma_h : 0;
                picture_.linesize[plane] = av_image_get_linesize(format, width, plane);
                bytes =
                    static_cast<size_t>(picture_.linesize[plane]) * AV_CEIL_RSHIFT(height, shift);
            }
            const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
            const size_t mapped = (bytes + page - 1) / page * page + page;
            void* base =
                mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            // ok_ stays false. Mappings made for earlier planes are already in maps_, so the
            // destructor still releases them.
            if (base == MAP_FAILED) return;
            maps_.push_back({base, mapped});
            auto* end = static_cast<uint8_t*>(base) + mapped - page;
            // PROT_NONE forbids reading as well as writing, so a single byte past the plane stops
            // the process at once.
            mprotect(end, page, PROT_NONE);
            picture_.data[plane] = end - bytes;
            sizes_[plane] = bytes;
            for (size_t i = 0; i < bytes; ++i)
                picture_.data[plane][i] = static_cast<uint8_t>(90 + i % 7);
        }
        ok_ = true;
    }
    ~GuardedPicture() {
        for (const auto& map : maps_) munmap(map.first, map.second);
    }
    bool ok() const { return ok_; }
    AVPicture* get() { return &picture_; }
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> bytes;
        // Planes are filled from 0 upwards and unused pointers are null, so the first null ends
        // the picture.
        for (int plane = 0; plane < 4 && picture_.data[plane]; ++plane)
            bytes.insert(bytes.end(), picture_.data[plane], picture_.data[plane] + sizes_[plane]);
        return bytes;
    }

  private:
    AVPicture picture_{};
    size_t sizes_[4] = {};
    std::vector<std::pair<void*, size_t>> maps_;
    bool ok_ = false;
};

// Every format libswscale reads, at odd and even sizes, with text drawn:
// the plug-in stays inside the planes, and draws into every format that
// libswscale can also write, and into palettised frames.
TEST(PluginTest, FramesOfEveryReadableFormatAreTouchedOnlyInsideTheirPlanes) {
    // Going through so many formats makes libswscale write many messages. The level is global, so
    // it is set back at the end of the test.
    av_log_set_level(AV_LOG_QUIET);
    // The wide frame puts its centred text far from the left edge.
    const struct {
        // 721x481 is odd both ways, and 2x2 has hardly any room for text. The bottom row is the
        // height less 2, so it is 0 for the smallest frame.
        int width, height, fontHeight;
    } sizes[] = {{721, 481, 20}, {64, 48, 20}, {1920, 128, 60}, {2, 2, 20}};
    for (const auto& size : sizes) {
        const std::string w = std::to_string(size.width), h = std::to_string(size.height);
        // One instance takes all the formats in turn, so its converters also have to follow a
        // change of format from frame to frame.
        PluginInstance instance(Plugin());
        ArgVector args({"subburn", "-width", w, "-height", h, "-fy",
                        std::to_string(size.height - 2), "-fh", std::to_string(size.fontHeight),
                        "-file", Fixture("hook/two_cues.srt")});
        testing::internal::CaptureStderr();
        instance.Start(args.argc(), args.argv());
        testing::internal::GetCapturedStderr();
        for (int number = 0; number < AV_PIX_FMT_NB; ++number) {
            const auto format = static_cast<AVPixelFormat>(number);
            const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
            // Some numbers have no descriptor, and formats that libswscale cannot read would fail
            // before any plane is touched.
            if (!desc || !sws_isSupportedInput(format)) continue;

            SCOPED_TRACE(std::string(desc->name) + " " + w + "x" + h);
            GuardedPicture frame(format, size.width, size.height);
            ASSERT_TRUE(frame.ok());
            const std::vector<uint8_t> before = frame.Bytes();
            instance.Process(frame.get(), format, size.width, size.height, 500000);
            // PAL8 is named separately because libswscale reads it but does not write it, while
            // the plug-in still draws into it. The 2x2 frame is checked just for staying inside
            // its planes.
            if (size.width > 2 && (sws_isSupportedOutput(format) || format == AV_PIX_FMT_PAL8)) {
                EXPECT_NE(frame.Bytes(), before) << "the text is drawn";
            }
        }
    }
    av_log_set_level(AV_LOG_INFO);
}

TEST(PluginTest, UnknownAndUnwritableFormatsLeaveTheFrameWithTheirMessage) {
    std::vector<std::string> lines;
    gLogLines = &lines;
    av_log_set_callback(CollectLog);
    PluginInstance instance(Plugin());
    ArgVector args({"subburn", "-width", "64", "-height", "48", "-fy", "46", "-fh", "20", "-file",
                    Fixture("hook/two_cues.srt")});
    testing::internal::CaptureStderr();
    instance.Start(args.argc(), args.argv());
    testing::internal::GetCapturedStderr();
    TestPicture rgb(PIX_FMT_RGB24, 64, 48);
    const std::vector<uint8_t> before = rgb.Bytes();
    // Negative numbers, the count of formats and numbers beyond it have no format behind them.
    // Each of the five calls must log its own message and leave the frame alone.
    for (int number : {-1, -2, static_cast<int>(AV_PIX_FMT_NB), 1000, 9999}) {
        instance.Process(rgb.get(), number, 64, 48, 500000);
    }
    EXPECT_EQ(rgb.Bytes(), before);
    // Bayer frames can be read but not written: they keep their pixels,
    // with the message of the converter back.
    TestPicture bayer(AV_PIX_FMT_BAYER_RGGB8, 64, 48);
    const std::vector<uint8_t> bayerBefore = bayer.Bytes();
    instance.Process(bayer.get(), AV_PIX_FMT_BAYER_RGGB8, 64, 48, 500000);
    EXPECT_EQ(bayer.Bytes(), bayerBefore);
    av_log_set_callback(av_log_default_callback);
    gLogLines = nullptr;
    const std::string toRgb = "Cannot initialize the toRGB conversion context\n";
    // Five messages come from the five unknown numbers, so a repeated failure is reported every
    // time. The last comes from the Bayer frame, which was read but could not be written back.
    EXPECT_EQ(lines,
              (std::vector<std::string>{toRgb, toRgb, toRgb, toRgb, toRgb,
                                        "Cannot initialize the fromRGB conversion context\n"}));
}

}  // namespace
