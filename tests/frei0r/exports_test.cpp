// The effect exports frei0r's functions and nothing else: the plug-in's own
// entry points stay inside it, so a host that has loaded libsubburn.so as
// well never calls the one for the other.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "host/e2e_support.h"

namespace {

TEST(Frei0rExports, OnlyTheFrei0rFunctions) {
    const e2e::RunResult run =
        e2e::RunProgram({"nm", "-D", "--defined-only", SUBBURN_FREI0R_DIR "/subburn.so"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::set<std::string> names;
    std::istringstream lines(run.out);
    std::string address, type, name;
    while (lines >> address >> type >> name) names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"f0r_construct", "f0r_deinit", "f0r_destruct",
                                            "f0r_get_param_info", "f0r_get_param_value",
                                            "f0r_get_plugin_info", "f0r_init",
                                            "f0r_set_param_value", "f0r_update"}));
}

}  // namespace
