// The pixels the plug-in draws follow the text and the options, never the
// process locale: fontconfig prefers faces made for the locale's language
// and HarfBuzz guesses languages from it. Both read the locale once per
// process, so each locale runs in a child process that runs this test
// again and, seeing the output file named, draws as a C host would, after
// setlocale(LC_ALL, ""), and writes the frames there. fontconfig reads the
// locale variables, HarfBuzz the C library's locale, which needs the locale
// installed (scripts/install-deps installs zh_CN.UTF-8).

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/arg_vector.h"
#include "support/plugin_frame.h"
#include "support/test_paths.h"

extern char** environ;

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 96;
constexpr int64_t kFrameTimes[] = {500000, 1500000};  // microseconds
constexpr const char* kOutputVariable = "SUBBURN_LOCALE_FRAMES";
constexpr const char* kTestName = "PluginLocale.FramesAreTheSameUnderEveryLocale";

// Latin text, and Han, kana and Hangul, whose forms differ between the
// Chinese, Japanese and Korean faces and language systems.
const char* const kFiles[] = {"plugin/latin.srt", "plugin/cjk.ass"};

std::string DrawnFrames() {
    std::string bytes;
    for (const char* file : kFiles) {
        ArgVector args({"subburn", "-width", std::to_string(kWidth), "-height",
                        std::to_string(kHeight), "-file", testpaths::Fixture(file), "-fh", "20",
                        "-lwidth", "2", "-fy", "90"});
        const PluginLibrary& plugin = LoadedPlugin();
        void* context = nullptr;
        plugin.configure(&context, args.argc(), args.argv());
        for (int64_t time : kFrameTimes) {
            HostFrame frame(PIX_FMT_YUV420P, kWidth, kHeight);
            plugin.process(context, frame.get(), PIX_FMT_YUV420P, kWidth, kHeight, time);
            const std::vector<uint8_t> drawn = frame.Bytes();
            bytes.append(drawn.begin(), drawn.end());
        }
        plugin.release(context);
    }
    return bytes;
}

// The environment of this process with the locale variables replaced:
// only LANG set, to `lang`, and the output file named.
std::vector<std::string> ChildEnvironment(const std::string& lang, const std::string& output) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        if (name == "LANG" || name == "LANGUAGE" || name == "FC_LANG" ||
            name.rfind("LC_", 0) == 0 || name == kOutputVariable) {
            continue;
        }
        variables.push_back(variable);
    }
    variables.push_back("LANG=" + lang);
    variables.push_back(std::string(kOutputVariable) + "=" + output);
    return variables;
}

// The frames a child process under `lang` draws; empty when it failed.
std::string FramesUnderLocale(const std::string& lang) {
    const std::string output = testpaths::MakeTempDir() + "/frames";
    // The link's target, not the link: under a tool such as valgrind the
    // link names the tool.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    ArgVector args({self, std::string("--gtest_filter=") + kTestName});
    std::vector<std::string> variables = ChildEnvironment(lang, output);
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, self.c_str(), nullptr, nullptr, args.argv(), envp.data()) != 0) {
        ADD_FAILURE() << "cannot start the child process";
        return std::string();
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the child process under " << lang << " failed";
        return std::string();
    }
    return testpaths::ReadFile(output);
}

TEST(PluginLocale, FramesAreTheSameUnderEveryLocale) {
    if (const char* output = std::getenv(kOutputVariable)) {
        std::setlocale(LC_ALL, "");
        std::ofstream(output, std::ios::binary) << DrawnFrames();
        return;
    }
    const std::string reference = FramesUnderLocale("C.UTF-8");
    ASSERT_FALSE(reference.empty());
    HostFrame untouched(PIX_FMT_YUV420P, kWidth, kHeight);
    const std::vector<uint8_t> plain = untouched.Bytes();
    const size_t frameBytes = plain.size();
    ASSERT_EQ(reference.size(), frameBytes * std::size(kFiles) * std::size(kFrameTimes));
    for (size_t at = 0; at < reference.size(); at += frameBytes) {
        EXPECT_NE(std::memcmp(reference.data() + at, plain.data(), frameBytes), 0)
            << "frame " << at / frameBytes << " carries text";
    }
    for (const char* lang : {"ja_JP.UTF-8", "zh_CN.UTF-8", "ko_KR.UTF-8", "he_IL.UTF-8"}) {
        SCOPED_TRACE(lang);
        const std::string frames = FramesUnderLocale(lang);
        ASSERT_EQ(frames.size(), reference.size());
        for (size_t at = 0; at < reference.size(); at += frameBytes) {
            EXPECT_EQ(std::memcmp(frames.data() + at, reference.data() + at, frameBytes), 0)
                << "frame " << at / frameBytes;
        }
    }
}

}  // namespace
