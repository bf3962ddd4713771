// What the effect's parameters configure the plug-in with, and the
// settings it refuses before the plug-in's parser could see them.

#include "frei0r/effect_configuration.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "host/run/host_error.h"
#include "options/plugin_option_rows.h"
#include "support/test_paths.h"

namespace {

const std::string kCue = "1\n00:00:00,400 --> 00:00:01,200\nHello\n";
const std::string kScript =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 640\nPlayResY: 360\n\n[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize\nStyle: Default,DejaVu Sans,30\n\n[Events]\n"
    "Format: Layer, Start, End, Style, Text\nDialogue: 0,0:00:00.40,0:00:01.20,Default,Hello\n";

// Filled by Configured and kept from test to test within one process, so a test that counts
// warnings clears it first.
std::vector<std::string> Warnings;

// The default frame of 1920 by 1080 is behind numbers expected below, such as the font height of
// 54 and the 1080 rows named in a refusal.
EffectConfiguration Configured(const EffectSettings& settings, int width = 1920,
                               int height = 1080) {
    return ConfigureEffect(settings, width, height,
                           [](const std::string& warning) { Warnings.push_back(warning); });
}

// The value after "-name" in an argument vector; "(none)" when not there.
std::string ArgumentValue(const std::vector<std::string>& args, const std::string& name) {
    // Element 0 is skipped, and a name in last place has no value to give, so it reads as
    // "(none)". The loop does not stop at a match, so a repeated name gives its last value: "-fh
    // 30 -fh 54" reads as 54.
    std::string value = "(none)";
    for (size_t i = 1; i + 1 < args.size(); ++i)
        if (args[i] == "-" + name) value = args[i + 1];
    return value;
}

TEST(EffectConfiguration, PassesEveryRowWithTheHostsSizedDefaults) {
    EffectSettings settings;
    // The quotes keep a path with spaces in one value. No named parameter is set, so the file
    // comes from the line alone.
    settings.options = "-file '" + testpaths::WriteTempFile("movie.srt", kCue) + "' -fr 10";
    const EffectConfiguration configuration = Configured(settings);
    const std::vector<std::string>& args = configuration.arguments;
    // Option values outlive Configure, so every row is given, lest another
    // instance's value be inherited; -track counts for media files only.
    for (const PluginOptionRow& row : PluginOptionRows()) {
        if (row.name == std::string("track")) continue;
        EXPECT_NE(ArgumentValue(args, row.name), "(none)") << row.name;
    }
    // The expected sizes come from the same functions for the same frame, so this checks that the
    // defaults are passed on, not what they are.
    EXPECT_EQ(ArgumentValue(args, "fh"), std::to_string(DefaultFontHeight(1920, 1080)));
    EXPECT_EQ(ArgumentValue(args, "fy"), std::to_string(DefaultTextBottom(1920, 1080)));
    EXPECT_EQ(ArgumentValue(args, "width"), "1920");
    EXPECT_EQ(ArgumentValue(args, "fr"), "10");
    EXPECT_EQ(ArgumentValue(args, "matrix"), "601");
    EXPECT_EQ(ArgumentValue(args, "styled"), "0");
    // With no time unit set, times count as seconds: 0.4 becomes 400000 microseconds.
    EXPECT_EQ(configuration.microsecondsPerUnit, 1e6);
}

TEST(EffectConfiguration, NamedParametersReplaceTheLinesOptions) {
    EffectSettings settings;
    const std::string file = testpaths::WriteTempFile("named.srt", kCue);
    // The file and the height in this line both clash with the named ones set next, which must
    // win.
    settings.options = "-file elsewhere.srt -fh 30";
    settings.file = file;
    settings.fontHeight = 0.05;
    settings.timeUnit = "ms";
    const EffectConfiguration configuration = Configured(settings);
    EXPECT_EQ(ArgumentValue(configuration.arguments, "file"), file);
    // 0.05 of 1080 rows is 54, not the line's 30.
    EXPECT_EQ(ArgumentValue(configuration.arguments, "fh"), "54");
    // ArgumentValue gives the last match, so it alone would miss a leftover -fh 30 ahead of the
    // 54.
    EXPECT_EQ(std::count(configuration.arguments.begin(), configuration.arguments.end(), "-fh"), 1);
    EXPECT_EQ(configuration.microsecondsPerUnit, 1e3);
}

TEST(EffectConfiguration, ScriptsAreStyledUnlessThePlainLookIsAsked) {
    EffectSettings settings;
    settings.file = testpaths::WriteTempFile("styled.ass", kScript);
    std::vector<std::string> args = Configured(settings).arguments;
    EXPECT_EQ(ArgumentValue(args, "styled"), "1");
    // A look option left out would override the script's styles.
    EXPECT_EQ(ArgumentValue(args, "fh"), "(none)");

    // The same script again with only the look changed: the look options come back, since the
    // script's own styles no longer have to be kept.
    settings.styles = "plain";
    args = Configured(settings).arguments;
    EXPECT_EQ(ArgumentValue(args, "styled"), "0");
    EXPECT_NE(ArgumentValue(args, "fh"), "(none)");
}

TEST(EffectConfiguration, FilesAreReadInTheEncodingBurnChooses) {
    // Windows-1251 Cyrillic, which the plug-in would read in the ANSI code
    // page: it reads a UTF-16LE copy instead.
    EffectSettings settings;
    settings.file = testpaths::WriteTempFile(
        "cyrillic.srt",
        "1\n00:00:00,400 --> 00:00:01,200\n\xcf\xf0\xe8\xe2\xe5\xf2, "
        "\xea\xe0\xea \xe4\xe5\xeb\xe0?\n\xdd\xf2\xee \xf2\xe5\xf1\xf2.\n");
    const EffectConfiguration configuration = Configured(settings);
    const std::string read = ArgumentValue(configuration.arguments, "file");
    // A different path shows that a copy is read; the first two bytes of that copy, FF FE, are the
    // UTF-16LE byte order mark.
    EXPECT_NE(read, settings.file);
    EXPECT_EQ(testpaths::ReadFile(read).substr(0, 2), "\xff\xfe");
}

TEST(EffectConfiguration, WarnsOfTheFileAsBurnDoesUnlessQuiet) {
    EffectSettings settings;
    // The length is given because the text holds a NUL, where construction from a plain literal
    // would stop: 32 bytes for the number and time lines, then 7 for "Hel", the NUL, "lo" and the
    // line end.
    settings.file = testpaths::WriteTempFile(
        "nul.srt", std::string("1\n00:00:00,400 --> 00:00:01,200\nHel\0lo\n", 39));
    Warnings.clear();
    Configured(settings);
    // Fatal on a mismatch, since the next check indexes the first element.
    ASSERT_EQ(Warnings.size(), 1u);
    EXPECT_NE(Warnings[0].find("NUL character"), std::string::npos) << Warnings[0];

    Warnings.clear();
    // The file with the NUL stays set, so only the quiet option can account for the silence.
    settings.options = "-quiet 1";
    Configured(settings);
    EXPECT_TRUE(Warnings.empty());
}

TEST(EffectConfiguration, RefusesWhatWouldNotShowAsMeant) {
    const std::string file = testpaths::WriteTempFile("refused.srt", kCue);
    struct Case {
        const char* what;
        EffectSettings settings;
        const char* message;
    };
    auto line = [](const std::string& options) {
        EffectSettings settings;
        settings.options = options;
        return settings;
    };
    // Adds a good file, so that the refusal comes from the setting under test and not from the
    // lack of a file.
    auto with = [&](const std::string& options) {
        EffectSettings settings = line(options);
        settings.file = file;
        return settings;
    };
    EffectSettings badUnit = with("");
    badUnit.timeUnit = "frames";
    EffectSettings badHeight = with("");
    badHeight.fontHeight = 1.5;
    EffectSettings badStyles = with("");
    badStyles.styles = "own";
    const Case cases[] = {
        {"unknown option", with("-nope 1"), "unknown plug-in option '-nope'"},
        {"value out of range", with("-alpha 200"), "-alpha wants a whole number from 0 to 100"},
        {"not a number", with("-fh big"), "-fh wants a whole number"},
        {"taller than the frame", with("-fh 2000"), "the frame is 1080 rows high"},
        {"size of the frame", with("-width 100"), "-width is set by the effect"},
        {"matrix of the frame", with("-matrix 709"), "-matrix is set by the effect"},
        {"bad colour", with("-box nocolour"), "-box wants a colour"},
        {"bad line", with("-fh"), "-fh has no value"},
        {"time unit", badUnit, "time_unit must be s or ms, not 'frames'"},
        {"font height", badHeight, "font_height is a fraction"},
        {"styles", badStyles, "styles must be file or plain, not 'own'"},
        {"no file", EffectSettings(), "no subtitle file"},
        {"missing file", line("-file /nonexistent/movie.srt"), "/nonexistent/movie.srt"},
        {"track of a subtitle file", with("-track 0"), "--track chooses among the tracks"},
        {"nothing drawn", line("-file " + testpaths::WriteTempFile("empty.srt", "\n\n")),
         "empty.srt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // The failure after this call is reached only when nothing was thrown. An exception of
            // another type is not caught here and fails the test as well.
            Configured(c.settings);
            ADD_FAILURE() << "accepted";
        } catch (const HostError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

}  // namespace
