/*
 * Checks the option parser, first on the plugin's own table and then on a small table with the
 * remaining kinds of row. Parsing writes straight into global storage, `gPluginOptions` or
 * `gOther`, and the tests read the result there. Values persist between parses, so tests start by
 * resetting that storage where earlier values would matter. Errors end the process, which is why
 * they are checked in death tests that match the exit code and the message.
 */
#include "hook/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/arg_vector.h"

namespace {

// The first item stands for the program name, which the parser puts at the head of its error
// messages. The argument strings are gone when this returns, so tests that read a string option
// afterwards rely on the parser's own copy.
void Parse(std::initializer_list<const char*> items) {
    ArgVector args({items.begin(), items.end()});
    ParseOptions(args.argc(), args.argv());
}

// The options are global, so they are reset on both sides of a test: before it, to start from the
// defaults, and after it, to leave nothing for other tests in the process.
class PluginOptionsTest : public ::testing::Test {
  protected:
    void SetUp() override { gPluginOptions = PluginOptionValues(); }
    void TearDown() override { gPluginOptions = PluginOptionValues(); }
};

TEST_F(PluginOptionsTest, DefaultsMatchTheTable) {
    struct Expected {
        const char* name;
        const char* text;
    } expected[] = {{"width", "0"},
                    {"height", "0"},
                    {"alpha", "0"},
                    {"file", ""},
                    {"fr", "255"},
                    {"fg", "255"},
                    {"fb", "254"},
                    {"lr", "0"},
                    {"lg", "0"},
                    {"lb", "0"},
                    {"lwidth", "2"},
                    {"fn", "Tahoma"},
                    {"fh", "48"},
                    {"fw", "700"},
                    {"fe", "0"},
                    {"fy", "0"},
                    {"italic", "0"},
                    {"forced", "0"},
                    {"matrix", "0"},
                    {"margin", "0"},
                    // Beside those of the original table: timing fixes and
                    // the text's level.
                    {"shift", "0"},
                    {"fpsfrom", ""},
                    {"fpsto", ""},
                    {"white", "100"},
                    // and styled mode.
                    {"styled", "0"},
                    {"fontsdir", ""},
                    {"quiet", "0"},
                    // and the track of a media file.
                    {"track", ""},
                    // and the box behind the lines.
                    {"box", ""},
                    // and the pixel aspect for styled drawing.
                    {"sar", ""},
                    // and the range of the frames' samples.
                    {"range", "0"},
                    // and each cue laid out on its own.
                    {"apart", "0"}};
    // The table is walked in step with the list above, so the order of the rows counts: a row that
    // is added, removed or moved fails here. A null name marks the end, and the assertion stops
    // the walk before that row's value is read.
    const OptionDef* row = PluginOptionTable();
    for (const Expected& e : expected) {
        ASSERT_NE(row->name, nullptr);
        EXPECT_STREQ(row->name, e.name);
        EXPECT_EQ(row->flags & HAS_ARG, HAS_ARG) << e.name;
        EXPECT_EQ(OptionValueText(*row), e.text) << e.name;
        ++row;
    }
    EXPECT_EQ(row->name, nullptr) << "the table ends after apart";
}

TEST_F(PluginOptionsTest, IntegersFollowAtoi) {
    struct Case {
        const char* arg;
        int value;
    } cases[] = {{"640", 640},
                 {"  42", 42},
                 {"-7", -7},
                 {"+9", 9},
                 {"12abc", 12},
                 {"abc", 0},
                 {"", 0},
                 {"0x10", 0},
                 {"300", 300},
                 {"256", 256},
                 {"99999999999999999999", -1}};
    // "0x10" stops at the x and gives 0, while 256 and 300 pass whole although they exceed a
    // colour byte. The last case overflows: with a 64-bit long the conversion clamps to the
    // largest value, whose low 32 bits are all ones, so the int is -1.
    for (const Case& c : cases) {
        Parse({"subburn", "-fr", c.arg});
        EXPECT_EQ(gPluginOptions.fr, c.value) << "'" << c.arg << "'";
    }
}

TEST_F(PluginOptionsTest, StringsAreCopied) {
    std::string path = "movie.srt";
    ArgVector args({"subburn", "-file", path, "-fn", "DejaVu Sans"});
    ParseOptions(args.argc(), args.argv());
    ASSERT_NE(gPluginOptions.file, nullptr);
    EXPECT_STREQ(gPluginOptions.file, "movie.srt");
    // Element 2 is the path, after the program name and "-file"; a differing address shows that
    // the option does not point into argv.
    EXPECT_NE(gPluginOptions.file, args.argv()[2]);
    EXPECT_STREQ(gPluginOptions.fn, "DejaVu Sans");
}

TEST_F(PluginOptionsTest, SkippingAndLastValueRules) {
    // A bare word and a lone "-" are passed over, and of two widths the later one wins.
    Parse({"subburn", "plain", "-", "-width", "10", "-width", "20"});
    EXPECT_EQ(gPluginOptions.width, 20);

    // Neither the valid -width nor the unknown -Width after "--" has an effect; the width of 20 is
    // left from the parse before.
    Parse({"subburn", "-height", "5", "--", "-width", "10", "-Width", "3"});
    EXPECT_EQ(gPluginOptions.height, 5);
    EXPECT_EQ(gPluginOptions.width, 20) << "elements after -- are skipped";

    // The argument is consumed even when it looks like an option.
    Parse({"subburn", "-fn", "-fh"});
    EXPECT_STREQ(gPluginOptions.fn, "-fh");
    EXPECT_EQ(gPluginOptions.fh, 48);
}

TEST_F(PluginOptionsTest, ValuesStayFromOneParseToTheNext) {
    Parse({"subburn", "-fy", "650", "-alpha", "30"});
    Parse({"subburn", "-alpha", "40"});
    EXPECT_EQ(gPluginOptions.fy, 650);
    EXPECT_EQ(gPluginOptions.alpha, 40);
    Parse({"subburn"});
    EXPECT_EQ(gPluginOptions.fy, 650);
}

using PluginOptionsDeathTest = PluginOptionsTest;

// EXPECT_EXIT runs its statement in a child process, so the exit does not end the test run. Names
// are case-sensitive, and "---" is looked up as an option instead of being taken for "--".
TEST_F(PluginOptionsDeathTest, UnknownOptionEndsTheProcess) {
    EXPECT_EXIT(Parse({"subburn", "-Width", "640"}), ::testing::ExitedWithCode(1),
                "^subburn: unrecognized option '-Width'\n$");
    EXPECT_EXIT(Parse({"hook", "-width", "1", "-bogus"}), ::testing::ExitedWithCode(1),
                "^hook: unrecognized option '-bogus'\n$");
    EXPECT_EXIT(Parse({"hook", "---"}), ::testing::ExitedWithCode(1),
                "^hook: unrecognized option '---'\n$");
}

TEST_F(PluginOptionsDeathTest, MissingArgumentEndsTheProcess) {
    EXPECT_EXIT(Parse({"subburn", "-file"}), ::testing::ExitedWithCode(1),
                "^subburn: missing argument for option '-file'\n$");
    EXPECT_EXIT(Parse({"plug", "-fh", "30", "-lwidth"}), ::testing::ExitedWithCode(1),
                "^plug: missing argument for option '-lwidth'\n$");
}

// The parser's other row kinds, on a table of their own.
struct OtherKinds {
    int flag = 0;
    int64_t big = 0;
    float real = 0;
    // Logs the handler calls in order, so one comparison checks both the arguments and the
    // sequence.
    std::string seen;
};
// The table below holds the addresses of these members. Tests reset the object by assigning to it,
// which keeps those addresses valid.
OtherKinds gOther;

// The argument "bad" makes it return a negative value, which the parser treats as a failure.
int NamedHandler(const char* name, const char* arg) {
    gOther.seen += std::string(name) + "=" + arg + ";";
    return std::string(arg) == "bad" ? -1 : 0;
}
int PlainHandler(const char* arg) {
    gOther.seen += std::string("plain:") + arg + ";";
    return 0;
}

// A row without HAS_ARG, like "flag", takes no argument, and a row with HAS_ARG but no type flag,
// like "plain", goes to the handler that gets the argument alone. The row with the null name ends
// the table.
const OptionDef kOtherTable[] = {
    {"flag", OPT_BOOL, {&gOther.flag}, nullptr, nullptr},
    {"big", HAS_ARG | OPT_INT64, {&gOther.big}, nullptr, nullptr},
    {"real", HAS_ARG | OPT_FLOAT, {&gOther.real}, nullptr, nullptr},
    {"named", HAS_ARG | OPT_FUNC2, {.funcNameArg = NamedHandler}, nullptr, nullptr},
    {"plain", HAS_ARG, {.funcArg = PlainHandler}, nullptr, nullptr},
    {nullptr, 0, {nullptr}, nullptr, nullptr},
};

void ParseOther(std::initializer_list<const char*> items) {
    ArgVector args({items.begin(), items.end()});
    ParseOptionsWithTable(kOtherTable, args.argc(), args.argv());
}

TEST(OptionKindsTest, BooleanInt64RealAndHandlers) {
    gOther = OtherKinds();
    ParseOther({"prog", "-flag", "-big", "9223372036854775807", "-real", "2.5", "-named", "x",
                "-plain", "y"});
    EXPECT_EQ(gOther.flag, 1);
    EXPECT_EQ(gOther.big, INT64_MAX);
    EXPECT_FLOAT_EQ(gOther.real, 2.5f);
    EXPECT_EQ(gOther.seen, "named=x;plain:y;");

    // The number has 23 digits, more than 64 bits hold. "junk" has no leading number and replaces
    // the 2.5 of the first parse with 0.
    ParseOther({"prog", "-big", "99999999999999999999999", "-real", "junk"});
    EXPECT_EQ(gOther.big, INT64_MAX) << "overflow clamps";
    EXPECT_FLOAT_EQ(gOther.real, 0.0f);
    ParseOther({"prog", "-big", "-99999999999999999999999"});
    EXPECT_EQ(gOther.big, INT64_MIN);
}

// The message names the option and not the rejected value, just as for a name that is missing from
// the table.
TEST(OptionKindsDeathTest, NegativeNamedHandlerCountsAsUnknown) {
    EXPECT_EXIT(ParseOther({"prog", "-named", "bad"}), ::testing::ExitedWithCode(1),
                "^prog: unrecognized option '-named'\n$");
}

}  // namespace
