// The plug-in driven by a C host that gives it what a hostile host might
// (tests/plugin/hostile_host.c): frames in guarded memory, a pipe for a
// subtitle file, absurd options, endless Configure and Release. Each case
// must end with status 0: a crash shows as a signal, a hang as SIGALRM.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "support/test_paths.h"

namespace {

class HostileHostTest : public ::testing::TestWithParam<const char*> {};

TEST_P(HostileHostTest, ThePluginComesThrough) {
    const std::string dir = testpaths::MakeTempDir();
    const std::string srt = dir + "/cue.srt";
    std::ofstream(srt, std::ios::binary) << testpaths::ReadFile(testpaths::Fixture("host/cue.srt"));
    const std::string command = std::string(SUBBURN_HOSTILE_HOST_PATH) + " '" +
                                testpaths::PluginPath() + "' " + GetParam() + " '" + dir + "' 2>" +
                                dir + "/said";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << "\n"
        << testpaths::ReadFile(dir + "/said");
    unlink(srt.c_str());
    unlink((dir + "/said").c_str());
    rmdir(dir.c_str());
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileHostTest,
                         ::testing::Values("guard-pages", "fifo", "huge-options", "churn"),
                         [](const auto& test) {
                             std::string name = test.param;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

}  // namespace
