// How the host reads its command lines: positionals, host options, plug-in
// options passed on verbatim, times, and the plug-in argument vector it
// builds.

#include "host/cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/cli/plugin_arguments.h"
#include "host/run/time_text.h"
#include "support/arg_vector.h"

namespace {

// Feeds hand-made word lists to the command-line parser, time texts to the time reader, and option
// lists to the builder and checker of the plug-in's arguments, then compares the results with
// literal values. The parser tests go through Parse, which uses the small option table here in
// place of a real command's: an entry with a value name takes a value, and one with a null name is
// a bare flag. Wrong input has to end in a UsageError.
const std::vector<HostOption> kOptions = {
    {"crf", "N", ""}, {"quiet", nullptr, ""}, {"at", "TIME", ""}};

// ParseCommandLine receives a whole argument vector, so a command name goes in front; the
// positionals expected below show that this first word is not handed back.
CommandLine Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "burn");
    ArgVector argv(std::move(args));
    return ParseCommandLine(argv.argc(), argv.argv(), kOptions);
}

TEST(CommandLineTest, SplitsPositionalsHostAndPluginOptions) {
    CommandLine line = Parse({"--quiet", "in.mkv", "-fy", "-1", "subs.srt", "--crf=18", "out.mp4",
                              "-fn", "DejaVu Sans", "--at", "-5", "--", "-odd-name.mp4"});
    // A word that begins with a dash becomes a positional in two cases here: after a bare --, as
    // -odd-name.mp4 does, or as the single dash tested last.
    EXPECT_EQ(line.positionals,
              (std::vector<std::string>{"in.mkv", "subs.srt", "out.mp4", "-odd-name.mp4"}));
    PluginOptionList expected = {{"fy", "-1"}, {"fn", "DejaVu Sans"}};
    EXPECT_EQ(line.pluginOptions, expected) << "a plug-in option takes the next word as it is";
    EXPECT_TRUE(line.Has("quiet"));
    EXPECT_EQ(line.IntValue("crf", -1), 18);
    EXPECT_EQ(line.Value("at"), "-5");
    EXPECT_EQ(Parse({"-"}).positionals, std::vector<std::string>{"-"});
}

TEST(CommandLineTest, MistakesAreUsageErrors) {
    // In turn: an unknown host option, a missing value, a value given to a bare flag, and a
    // plug-in option that ends the line, alone and after positionals.
    const std::vector<std::vector<std::string>> bad = {
        {"--nosuch"}, {"--crf"}, {"--quiet=1"}, {"-fy"}, {"a", "b", "-fh"}};
    for (const auto& args : bad)
        EXPECT_THROW(Parse(args), UsageError) << ::testing::PrintToString(args);
    // Text that is not wholly an int must neither be cut to its leading digits, as 12x to 12, nor
    // turn into the fallback 0.
    for (const char* value : {"", "12x", "99999999999", "1.5"})
        EXPECT_THROW(Parse({"--crf", value}).IntValue("crf", 0), UsageError) << value;
}

TEST(TimeTextTest, SecondsClockTimesAndUnits) {
    // Times are whole microseconds: 01:02:03.250 is 3600 + 120 + 3.25 seconds, and whatever lies
    // below a microsecond is cut, not rounded, so 0.0000019 gives 1.
    struct Case {
        const char* text;
        int64_t us;
    } good[] = {
        {"0", 0},         {"12.5", 12500000},  {"1:02.5", 62500000}, {"01:02:03.250", 3723250000},
        {"0.000001", 1},  {"0.0000019", 1},    {"90", 90000000},     {"0:00:01,500", 1500000},
        {"1,5", 1500000}, {"1500ms", 1500000}, {"1.5s", 1500000},    {"400000ms", 400000000},
        {"0.4ms", 400},   {"90s", 90000000}};
    for (const Case& c : good) EXPECT_EQ(ParseTimeText(c.text), c.us) << c.text;
    // 90 alone is good but 1:60 is not, since seconds after a colon stay below 60. A unit goes
    // with a plain number, not a clock time, and a decimal point needs digits on both sides.
    for (const char* text :
         {"", "-1", "1:60", "1:2:3:4", "1.", ".5", "1:30.x", "abc", "1::2", "99999999999999999999",
          "1 ", "ms", "s", "1:00s", "1:0ms", "1.5 s", "-5ms", "1,"})
        EXPECT_THROW(ParseTimeText(text), UsageError) << text;
    EXPECT_EQ(FormatTimeUs(3723250000), "1:02:03.250");
}

TEST(PluginArgumentsTest, FillsWhatTheVideoTellsAndSizesTheText) {
    std::vector<std::string> args = BuildPluginArguments({{"fr", "10"}}, "s.srt", 1280, 720, false);
    EXPECT_EQ(args, (std::vector<std::string>{"subburn", "-file", "s.srt", "-width", "1280",
                                              "-height", "720", "-lwidth", "2", "-fh", "33", "-fy",
                                              "662", "-margin", "54", "-apart", "1", "-fr", "10"}));
    // The user's position, height, outline, margin and layout win; nothing else is added.
    args = BuildPluginArguments(
        {{"fy", "100"}, {"fh", "20"}, {"lwidth", "1"}, {"margin", "0"}, {"apart", "0"}}, "s.srt",
        640, 480, false);
    // The program name and eight pairs: file, width, height and the five the user gave. A default
    // added beside a user's value would raise the count.
    EXPECT_EQ(args.size(), 17u);
    // 5% of 1920 is 96 and the expected margin is 10 less; for the 1280 above it is 64 and 54. At
    // 160 the same sum would give 8 - 10, so the margin stops at 0.
    EXPECT_EQ(DefaultWrapMargin(1920, 1080), 86) << "text within 5% of the width at each side";
    EXPECT_EQ(DefaultWrapMargin(160, 120), 0);
    EXPECT_EQ(DefaultFontHeight(160, 120), 12) << "never unreadably small";
    EXPECT_EQ(DefaultFontHeight(1920, 1080), 49);
    EXPECT_EQ(DefaultOutlineWidth(1920, 1080), 3);
    EXPECT_EQ(DefaultFontHeight(1080, 1920), 37) << "portrait frames size by their width";

    // Spelled out, every option the user left out is named with its default,
    // so that an earlier instance's values cannot leak into this one.
    args = BuildPluginArguments({{"fr", "10"}}, "s.srt", 640, 480, true);
    auto value = [&](const std::string& name) {
        for (size_t i = 1; i + 1 < args.size(); ++i)
            if (args[i] == "-" + name) return args[i + 1];
        return std::string("absent");
    };
    EXPECT_EQ(value("fg"), "255");
    EXPECT_EQ(value("fb"), "254");
    EXPECT_EQ(value("fn"), "Tahoma");
    EXPECT_EQ(value("alpha"), "0");
    EXPECT_EQ(value("fr"), "10");
}

TEST(PluginArgumentsTest, UnknownAndHostSetOptionsAreRefused) {
    EXPECT_NO_THROW(CheckPluginOptions({{"fr", "1"}, {"italic", "1"}}));
    // Names match by exact case, so Width is refused as unknown, while file, width and height are
    // refused because BuildPluginArguments fills them in itself.
    for (const char* name : {"Width", "colour", "file", "width", "height", ""})
        EXPECT_THROW(CheckPluginOptions({{name, "1"}}), UsageError) << name;
}

TEST(PluginArgumentsTest, BoxColoursAreCheckedAndNamedInTheMessage) {
    for (const char* value : {"black", "#202020", "black@0.6", "white@60%", "0x102030@1", ""})
        EXPECT_NO_THROW(CheckPluginOptions({{"box", value}})) << value;
    for (const char* value : {"nope", "black@", "black@1.5", "#12345", "black@-1", "@0.5"}) {
        try {
            CheckPluginOptions({{"box", value}});
            ADD_FAILURE() << value << " was taken";
        } catch (const UsageError& error) {
            EXPECT_NE(std::string(error.what()).find("black@0.6"), std::string::npos) << value;
        }
    }
}

TEST(PluginArgumentsTest, ValuesOutsideTheirRangeAreRefused) {
    // The frame height, which caps fh and fy: -fh 240 passes and 241 is refused.
    constexpr int kRows = 240;
    struct Case {
        const char* name;
        const char* value;
        bool accepted;
    } cases[] = {
        {"alpha", "0", true},     {"alpha", "100", true},
        {"alpha", "101", false},  {"alpha", "-1", false},
        {"alpha", "50%", false},  {"alpha", "", false},
        {"fr", "255", true},      {"lb", "0", true},
        {"fg", "256", false},     {"lr", "-1", false},
        {"fb", "0x10", false},    {"fr", " 5", false},
        {"fw", "700", true},      {"fw", "bold", false},
        {"fw", "1001", false},    {"italic", "1", true},
        {"italic", "256", false}, {"lwidth", "0", true},
        {"lwidth", "50", true},   {"lwidth", "999", false},
        {"fh", "4", true},        {"fh", "240", true},
        {"fh", "241", false},     {"fh", "abc", false},
        {"fh", "3", false},       {"fh", "99999999999", false},
        {"fy", "1", true},        {"fy", "240", true},
        {"fy", "0", false},       {"fy", "5000", false},
        {"fy", "-1", false},      {"fe", "0", true},
        {"fe", "-3", false},      {"fe", "+12", true},
        {"fn", "anything", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("-") + c.name + " '" + c.value + "'");
        const PluginOptionList options = {{c.name, c.value}};
        if (c.accepted) {
            EXPECT_NO_THROW(CheckPluginOptions(options, kRows));
            continue;
        }
        try {
            CheckPluginOptions(options, kRows);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& e) {
            const std::string message = e.what();
            // rfind with position 0 can match only at the very start, so this checks that the
            // message begins with the option's name.
            EXPECT_EQ(message.rfind(std::string("-") + c.name + " wants a whole number from ", 0),
                      0u)
                << message;
            EXPECT_NE(message.find(std::string("not '") + c.value + "'"), std::string::npos);
        }
    }
}

TEST(PluginArgumentsTest, FrameRangesWaitForTheFrameButNumbersDoNot) {
    // Without a frame height the upper limits of fy and fh cannot be judged, so 5000 passes here
    // and is refused once 1080 rows are given. Text that is no number, and fixed ranges such as
    // alpha's, need no frame.
    EXPECT_NO_THROW(CheckPluginOptions({{"fy", "5000"}, {"fh", "900"}, {"fe", "700"}}));
    EXPECT_THROW(CheckPluginOptions({{"fy", "5000"}}, 1080), UsageError);
    EXPECT_THROW(CheckPluginOptions({{"fh", "big"}}), UsageError);
    EXPECT_THROW(CheckPluginOptions({{"alpha", "300"}}), UsageError);
}

}  // namespace
