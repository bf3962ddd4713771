// The README's table of plug-in options is the one the option rows make.

#include "options/plugin_option_rows.h"

#include <gtest/gtest.h>

#include <string>

#include "host/cli/plugin_option_help.h"
#include "support/test_paths.h"

namespace {

TEST(PluginOptionRowsTest, ReadmeCarriesTheTableOfTheRows) {
    const std::string readme = testpaths::ReadFile(std::string(SUBBURN_SOURCE_DIR) + "/README.md");
    const std::string table = PluginOptionsMarkdown();
    EXPECT_NE(readme.find(table), std::string::npos)
        << "README.md's option table differs from the rows; it should read:\n"
        << table;
}

}  // namespace
