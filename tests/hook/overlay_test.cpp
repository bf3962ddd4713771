// The overlay set-up, step and teardown: how the options reach the render
// state, when text is handed to the renderer, and frames whose size does not
// match the surface.

#include "hook/overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hook/hook.h"
#include "hook/hook_context.h"
#include "hook/options.h"
#include "host/pipeline/plugin_library.h"
#include "render/render_state.h"
#include "subtitle/xc_video_sub_title.h"
#include "support/hook_test_fixture.h"
#include "support/test_paths.h"

namespace {

// Both files are used at the same times: the first cue shows at 500 and 600 ms, nothing at 1500,
// and the second cue at 2500.
const std::string kTwoCues = testpaths::Fixture("hook/two_cues.srt");
const std::string kTwoCuesUtf16 = testpaths::Fixture("hook/two_cues_utf16.srt");

// A YUV 4:2:0 frame with a gentle pattern, packed, padded as decoders pad.
struct Frame {
    // The chroma planes round up for odd sizes, as avpicture_fill does. For 64x48 this is 3072 + 2
    // * 32 * 24 = 4608 bytes.
    Frame(int w, int h) : width(w), height(h), bytes(w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2)) {
        // Luma and chroma get values from 60 to 156, so a stray write of black or white changes a
        // byte.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(60 + i % 97);
        // The padding is added before avpicture_fill because resize may move the buffer, which
        // would leave the plane pointers dangling.
        bytes.resize(bytes.size() + 64, 0);
        avpicture_fill(&picture, bytes.data(), PIX_FMT_YUV420P, w, h);
    }
    // Leaves out the 64 padding bytes, so comparisons cover the picture alone.
    std::vector<uint8_t> Pixels() const {
        return std::vector<uint8_t>(bytes.begin(), bytes.end() - 64);
    }
    int width, height;
    std::vector<uint8_t> bytes;
    AVPicture picture{};
};

class OverlayTest : public HookTestFixture {
  protected:
    // Takes milliseconds, as the cue times are given, and passes the microseconds that HookProcess
    // expects.
    void Process(Frame& frame, int64_t ms) {
        HookProcess(context_, &frame.picture, PIX_FMT_YUV420P, frame.width, frame.height,
                    ms * 1000);
    }
};

TEST_F(OverlayTest, SetUpAppliesTheStyleRules) {
    struct Case {
        std::vector<std::string> options;
        // -alpha is a transparency: 30 gives opacity 70 and 100 gives 0. Values outside 0 to 100,
        // such as 101 and -1, also end at 0 instead of being clamped to the nearer end.
        int opacity;
        // Colours keep their low eight bits: 300 becomes 44, -1 becomes 255 and 257 becomes 1. A
        // blue of 255 beside full red and green is stored as 254, while 511 beside a red of 44
        // stays 255.
        RgbColour text, outline;
        // A negative outline width becomes 0, and line spacing is held between 0 and the surface
        // height, so 5000 becomes 480.
        int textBottom, outlineWidth, lineSpacing;
    } cases[] = {
        // Defaults on a 480-row surface: opaque, white with blue 254, black
        // outline 2, text bottom 0 (above the frame).
        {{}, 100, {255, 255, 254}, {0, 0, 0}, 0, 2, 0},
        {{"-fb", "255"}, 100, {255, 255, 254}, {0, 0, 0}, 0, 2, 0},
        {{"-fr", "300", "-fg", "-1", "-fb", "511", "-lr", "257"},
         100,
         {44, 255, 255},
         {1, 0, 0},
         0,
         2,
         0},
        {{"-alpha", "30"}, 70, {255, 255, 254}, {0, 0, 0}, 0, 2, 0},
        {{"-alpha", "100"}, 0, {255, 255, 254}, {0, 0, 0}, 0, 2, 0},
        {{"-alpha", "101"}, 0, {255, 255, 254}, {0, 0, 0}, 0, 2, 0},
        {{"-alpha", "-1"}, 0, {255, 255, 254}, {0, 0, 0}, 0, 2, 0},
        // A negative fy keeps the creation default (85 at 480 rows).
        {{"-fy", "-1"}, 100, {255, 255, 254}, {0, 0, 0}, 85, 2, 0},
        {{"-fy", "400", "-lwidth", "-3"}, 100, {255, 255, 254}, {0, 0, 0}, 400, 0, 0},
        {{"-lwidth", "0", "-fe", "12"}, 100, {255, 255, 254}, {0, 0, 0}, 0, 0, 12},
        {{"-fe", "5000"}, 100, {255, 255, 254}, {0, 0, 0}, 0, 2, 480},
        {{"-fe", "-4"}, 100, {255, 255, 254}, {0, 0, 0}, 0, 2, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> options = {"-width", "640", "-height", "480"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        // Configure keeps options it is not given, so without the reset the red of 300 from one
        // case would still hold in the next.
        gPluginOptions = PluginOptionValues();
        HookContext* context = Configure(options);
        ASSERT_NE(context, nullptr);
        RenderState* state = context->renderState;
        // Asserted before the fields are read, since a null state would crash the run instead of
        // failing this test.
        ASSERT_NE(state, nullptr);
        std::string label = ::testing::PrintToString(c.options);
        EXPECT_TRUE(state->enabled) << label;
        EXPECT_TRUE(state->styleDirty) << label;
        EXPECT_EQ(state->opacity, c.opacity) << label;
        EXPECT_EQ(state->textColour.red, c.text.red) << label;
        EXPECT_EQ(state->textColour.green, c.text.green) << label;
        EXPECT_EQ(state->textColour.blue, c.text.blue) << label;
        EXPECT_EQ(state->outlineColour.red, c.outline.red) << label;
        EXPECT_EQ(state->outlineColour.green, c.outline.green) << label;
        EXPECT_EQ(state->outlineColour.blue, c.outline.blue) << label;
        EXPECT_EQ(state->textBottom, c.textBottom) << label;
        EXPECT_EQ(state->outlineWidth, c.outlineWidth) << label;
        EXPECT_EQ(state->lineSpacing, c.lineSpacing) << label;
    }
}

// The box opacity runs to 255, unlike the text opacity, which is a percentage: "@0.5" gives 128,
// and a colour without an opacity is fully opaque. Text that is no colour leaves opacity 0, so no
// box is seen, and Configure still returns an instance.
TEST_F(OverlayTest, BoxOptionSetsTheBoxColourAndOpacity) {
    const struct {
        const char* value;
        RgbColour colour;
        int opacity;
    } cases[] = {{"#102030@0.5", {16, 32, 48}, 128},
                 {"white", {255, 255, 255}, 255},
                 {"not a colour", {0, 0, 0}, 0},
                 {"", {0, 0, 0}, 0}};
    for (const auto& c : cases) {
        gPluginOptions = PluginOptionValues();
        const RenderState* state =
            Configure({"-width", "64", "-height", "48", "-box", c.value})->renderState;
        EXPECT_EQ(state->boxOpacity, c.opacity) << c.value;
        EXPECT_EQ(state->boxColour.red, c.colour.red) << c.value;
        EXPECT_EQ(state->boxColour.blue, c.colour.blue) << c.value;
    }
}

TEST_F(OverlayTest, FontComesFromTheFontOptions) {
    HookContext* context =
        Configure({"-width", "320", "-height", "240", "-fh", "-48", "-fw", "400", "-italic", "257",
                   "-fn", "A face name much longer than thirty-one characters"});
    const LOGFONTA& font = context->renderState->logFont;
    // The height does not reach the font as given: -48 is scaled to -63 and keeps its sign.
    EXPECT_EQ(font.lfHeight, -63);
    EXPECT_EQ(font.lfWeight, 400);
    // 257 does not fit the one-byte italic field and ends as 1.
    EXPECT_EQ(font.lfItalic, 1);
    // LOGFONTA has room for 32 bytes, so a longer name is cut to 31 characters and its terminator.
    EXPECT_EQ(std::string(font.lfFaceName), "A face name much longer than th");
}

// The frames form one sequence: each is judged against the text and time left by the one before,
// so the order of the calls matters.
TEST_F(OverlayTest, AnswersAreComparedWithTheLastText) {
    HookContext* context =
        Configure({"-width", "64", "-height", "48", "-fy", "40", "-file", kTwoCues});
    xcVideoSubTitle* source = context->subtitleSource;
    RenderState* state = context->renderState;
    Frame frame(64, 48);

    // The first frame counts as a change, since no text was held before it.
    Process(frame, 500);
    EXPECT_FALSE(state->textUnchanged);
    EXPECT_STREQ(source->lastText.CStr(), "First cue\n");
    EXPECT_EQ(state->time, 500);
    Process(frame, 600);
    EXPECT_TRUE(state->textUnchanged) << "the same cue on the next frame";
    // Between the cues the answer is empty, not null: it replaces the text.
    Process(frame, 1500);
    EXPECT_FALSE(state->textUnchanged);
    EXPECT_STREQ(source->lastText.CStr(), "");
    // A negative time keeps the time of the frame before.
    Process(frame, -40);
    EXPECT_EQ(state->time, 1500);
    EXPECT_TRUE(source->lastTextW.IsEmpty()) << "an 8-bit file never uses the wide text";
}

// A block that has no room above the row asked for is moved down, and the
// plug-in says so once, however many frames and instances move it, unless
// told to be quiet.
TEST_F(OverlayTest, MovedBlockIsReportedOnce) {
    // Returns how many lines went to stderr while frames were processed, summed over the
    // instances. Configure runs before the capture starts, so what it prints is not counted.
    const auto messagesFor = [this](const std::string& row, bool quiet, int instances) {
        long lines = 0;
        for (int i = 0; i < instances; ++i) {
            HookContext* context = Configure({"-width", "96", "-height", "64", "-fh", "8", "-fy",
                                              row, "-quiet", quiet ? "1" : "0", "-file", kTwoCues});
            Frame frame(96, 64);
            ::testing::internal::CaptureStderr();
            // Two frames of each cue, so that the block is moved by a new text as well as by a
            // repeated one.
            for (int64_t ms : {500, 600, 2500, 2600}) Process(frame, ms);
            const std::string output = ::testing::internal::GetCapturedStderr();
            lines += std::count(output.begin(), output.end(), '\n');
            // The flag is set whenever the block was moved, even if the message was held back. Row
            // 60 of 64 leaves room for the 8-high text; rows 4 and 5 do not.
            EXPECT_EQ(context->renderState->blockShifted, row != "60");
        }
        return lines;
    };
    // Eight frames on two instances give one line, so the memory of having reported is shared by
    // the instances. This call has to come before other moves that are not quiet, or the line
    // would already be spent.
    EXPECT_EQ(messagesFor("4", false, 2), 1);
    EXPECT_EQ(messagesFor("60", false, 1), 0);
    EXPECT_EQ(messagesFor("5", true, 1), 0);
}

// The counterpart of the 8-bit case: a UTF-16 file fills lastTextW and leaves lastText empty. The
// comparison uses char16_t because the wide text is stored in 16-bit units.
TEST_F(OverlayTest, Utf16FilesUseTheWideText) {
    HookContext* context =
        Configure({"-width", "64", "-height", "48", "-fy", "40", "-file", kTwoCuesUtf16});
    Frame frame(64, 48);
    Process(frame, 2500);
    EXPECT_EQ(std::u16string(context->subtitleSource->lastTextW.CStr()), u"Second cue\n");
    EXPECT_TRUE(context->subtitleSource->lastText.IsEmpty());
}

TEST_F(OverlayTest, WithoutALoadedFileFramesAreLeftAlone) {
    // Neither name leads to a file that loads. Configure still returns an instance, and at 500 ms,
    // when the first cue would show, the frame keeps its pixels.
    for (const std::string& file : {std::string("missing.srt"), kTwoCues + ".txt"}) {
        HookContext* context =
            Configure({"-width", "64", "-height", "48", "-fy", "40", "-file", file});
        Frame frame(64, 48);
        std::vector<uint8_t> before = frame.Pixels();
        Process(frame, 500);
        EXPECT_EQ(frame.Pixels(), before) << file;
        EXPECT_TRUE(context->subtitleSource->lastText.IsEmpty()) << file;
    }
}

// Through the built library, as a host drives it: a frame of another size
// than the surface would be read and written with the surface's size.
TEST(OverlayPluginTest, FramesOfAnotherSizePassUntouched) {
    // Declared before the instance, so it is destroyed after it and the plug-in's code is still
    // loaded when the instance is released.
    PluginLibrary library;
    std::string error;
    ASSERT_TRUE(library.Open(testpaths::PluginPath(), &error)) << error;
    ArgVector args({"subburn", "-width", "320", "-height", "240", "-fy", "200", "-fh", "14",
                    "-alpha", "0", "-file", kTwoCues});
    // Keeps the line Configure prints to stderr out of the test output.
    testing::internal::CaptureStderr();
    PluginInstance instance(library);
    instance.Start(args.argc(), args.argv());
    testing::internal::GetCapturedStderr();

    struct Size {
        int width, height;
    } sizes[] = {{160, 120}, {640, 480}, {320, 120}, {200, 240}, {322, 242}};
    // The sizes are smaller, larger, different in one dimension alone and just two pixels over.
    // 500000 microseconds falls inside the first cue, so the size is the sole reason why nothing
    // is drawn.
    for (const Size& size : sizes) {
        Frame frame(size.width, size.height);
        std::vector<uint8_t> before = frame.Pixels();
        instance.Process(&frame.picture, PIX_FMT_YUV420P, size.width, size.height, 500000);
        EXPECT_EQ(frame.Pixels(), before) << size.width << "x" << size.height;
    }
    // The same cue on a frame of the surface's size is drawn.
    Frame frame(320, 240);
    std::vector<uint8_t> before = frame.Pixels();
    instance.Process(&frame.picture, PIX_FMT_YUV420P, 320, 240, 500000);
    std::vector<uint8_t> after = frame.Pixels();
    size_t changed = 0;
    // Looks at the luma plane, the first 320 * 240 bytes. The bytes are promoted to int before the
    // subtraction, so a darker pixel does not wrap around, and the threshold of 40 ignores faint
    // changes.
    for (size_t i = 0; i < 320 * 240; ++i) changed += std::abs(after[i] - before[i]) > 40;
    EXPECT_GT(changed, 100u);
}

}  // namespace
