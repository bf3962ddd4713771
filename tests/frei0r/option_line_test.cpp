// The effect's option line: how it splits into plug-in options, and the
// lines it refuses before the plug-in's parser could see them.

#include "frei0r/option_line.h"

#include <gtest/gtest.h>

#include "host/run/host_error.h"

namespace {

TEST(OptionLine, SplitsIntoOptionsWithTheirValues) {
    struct Case {
        const char* line;
        PluginOptionList options;
    };
    // In the 'it'\''s.srt' case three touching pieces, a quoted it, an escaped quote and a quoted
    // s.srt, join into one value. A quoted empty string still counts as a value, and the word
    // after an option name is its value even with a leading dash, as -500 is.
    const Case cases[] = {
        {"", {}},
        {"  \t ", {}},
        {"-file movie.srt -fh 40", {{"file", "movie.srt"}, {"fh", "40"}}},
        {"-file 'my movie.srt'", {{"file", "my movie.srt"}}},
        {"-file \"say \\\"hi\\\".srt\"", {{"file", "say \"hi\".srt"}}},
        {"-file my\\ movie.srt", {{"file", "my movie.srt"}}},
        {"-file 'it'\\''s.srt'", {{"file", "it's.srt"}}},
        {"-fn ''", {{"fn", ""}}},
        {"-shift -500 -fh 40", {{"shift", "-500"}, {"fh", "40"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ParseOptionLine(c.line), c.options);
    }
}

TEST(OptionLine, RefusesWhatIsNotAnOptionWithItsValue) {
    struct Case {
        const char* line;
        const char* message;
    };
    // Options come in pairs: after -file a.srt a name is due again, so b.srt is refused, and a
    // bare dash carries no name.
    const Case cases[] = {
        {"movie.srt", "'movie.srt' is not one"},
        {"-file a.srt b.srt", "'b.srt' is not one"},
        {"-fh", "-fh has no value"},
        {"- 3", "'-' is not one"},
        {"-file 'movie.srt", "unclosed single quote"},
        {"-file \"movie.srt", "unclosed double quote"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        try {
            ParseOptionLine(c.line);
            // Reached only if the line was taken without an exception.
            ADD_FAILURE() << "accepted";
        } catch (const HostError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

}  // namespace
