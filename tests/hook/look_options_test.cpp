#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hook/options.h"
#include "hook/styled_source.h"
#include "options/plugin_option_rows.h"
#include "support/arg_vector.h"

namespace {

class LookOptionsTest : public ::testing::Test {
  protected:
    void SetUp() override { gPluginOptions = PluginOptionValues(); }
    void TearDown() override { gPluginOptions = PluginOptionValues(); }

    LookOverride Look(const std::vector<std::string>& items) {
        ArgVector args(items);
        GivenPluginOptions given;
        const PluginOptionValues values = ParseOptionValues(args.argc(), args.argv(), &given);
        return ExplicitLook(values, given);
    }
};

// The rows a host leaves out in styled mode are exactly those that would
// override the file's styles when given.
TEST_F(LookOptionsTest, EveryLookRowAndNoOtherOverridesTheStyles) {
    for (const PluginOptionRow& row : PluginOptionRows()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Look({"subburn", std::string("-") + row.name, "1"}).Any(), row.look);
        gPluginOptions = PluginOptionValues();
    }
}

// Only what this parse of this argv stored counts as given: not an
// option's value that looks like an option, not what follows "--", not
// what an earlier Configure gave.
TEST_F(LookOptionsTest, OnlyOptionsParsedFromThisArgvAreGiven) {
    const LookOverride asValue = Look({"subburn", "-fn", "-fh"});
    EXPECT_TRUE(asValue.fontName);
    EXPECT_EQ(asValue.faceName, "-fh");
    EXPECT_FALSE(asValue.fontHeight);

    EXPECT_FALSE(Look({"subburn", "--", "-fh", "30"}).Any());

    EXPECT_TRUE(Look({"subburn", "-fh", "30"}).fontHeight);
    const LookOverride later = Look({"subburn", "-fr", "10"});
    EXPECT_FALSE(later.fontHeight);
    EXPECT_EQ(later.points, 30) << "the value itself stays, as every value does";
    EXPECT_TRUE(later.colours);
}

}  // namespace
