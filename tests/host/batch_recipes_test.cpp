// The batch recipes of docs/batch.md, run as a user would copy them: GNU
// parallel over a folder of episodes and over the segments of one video,
// and the job list with the task script that Slurm and Kubernetes run.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "support/test_paths.h"

namespace {

constexpr int kFrames = 75;  // 3 s at 25 fps

std::string DocsPath(const std::string& name) {
    return std::string(SUBBURN_SOURCE_DIR) + "/docs/" + name;
}

// The bash block after "<!-- recipe: NAME -->" in docs/batch.md.
std::string Recipe(const std::string& name) {
    // A name missing from batch.md, or a marker with no bash block after it, leaves the script
    // empty. The marker has to fill its line exactly, but prose may stand between it and the
    // fence, since `found` stays set until the first bash block opens.
    std::istringstream doc(e2e::ReadFile(DocsPath("batch.md")));
    std::string line, script;
    bool found = false, inside = false;
    while (std::getline(doc, line)) {
        if (line == "<!-- recipe: " + name + " -->")
            found = true;
        else if (found && !inside && line == "```bash")
            inside = true;
        else if (inside && line == "```")
            break;
        else if (inside)
            script += line + "\n";
    }
    // The check has to be an EXPECT: an ASSERT returns without a value, which does not compile in
    // a function that returns a string. The caller therefore goes on with an empty script, which
    // bash runs with status 0, so this message is what points at the missing recipe.
    EXPECT_FALSE(script.empty()) << "no recipe " << name;
    return script;
}

// Cuts the path at its last slash: "/build/bin/subburn" gives "/build/bin".
std::string HostDirectory() {
    std::string host = testpaths::HostPath();
    return host.substr(0, host.rfind('/'));
}

class BatchRecipesTest : public ::testing::Test {
  protected:
    // Runs before each test, so no test sees another's outputs or reports. `dir_` has to be set
    // first, as Run and Path both build on it.
    void SetUp() override {
        dir_ = testpaths::MakeTempDir();
        Run("mkdir -p episodes");
        for (int i = 1; i <= 3; ++i) AddEpisode("ep" + std::to_string(i));
        e2e::MakeClip(Path("movie.mkv"), 160, 120, kFrames, true);
        // The cue runs from 0.5 s to 1.5 s so that it spans the cut at 1 s when the movie is split
        // into one-second segments.
        e2e::WriteFile(Path("movie.srt"), "1\n00:00:00,500 --> 00:00:01,500\nAcross the cut\n");
    }
    // Run starts inside `dir_`, so the script steps out of the folder before deleting it.
    void TearDown() override { Run("cd .. && rm -rf '" + dir_ + "'"); }
    // One second of video with sound, 25 frames, and subtitles under the same stem. The cue's text
    // is the episode's name.
    void AddEpisode(const std::string& name) {
        e2e::MakeClip(Path("episodes/" + name + ".mkv"), 160, 120, 25, true);
        e2e::WriteFile(Path("episodes/" + name + ".srt"),
                       "1\n00:00:00,200 --> 00:00:00,800\n" + name + "\n");
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // Runs `script` with bash in the test's folder, the built subburn first
    // on PATH.
    e2e::RunResult Run(const std::string& script) const {
        // With -e, -u and pipefail a failing command, an unset variable or a failing stage of a
        // pipe ends the script with a nonzero status, so a recipe cannot fail halfway and still
        // look successful. Each call is a new shell: directories and variables do not carry over
        // to the next one.
        return e2e::RunProgram(
            {"bash", "-euo", "pipefail", "-c",
             "cd '" + dir_ + "'\nexport PATH='" + HostDirectory() + "':\"$PATH\"\n" + script});
    }
    // Reads one top-level key of a JSON report through Python. A missing file or key makes Python
    // exit with an error, which fails the check below and gives an empty string. Only the first
    // line of the value is returned.
    std::string Field(const std::string& report, const std::string& key) const {
        e2e::RunResult run = e2e::RunProgram(
            {"python3", "-c", "import json, sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])",
             Path(report), key});
        EXPECT_EQ(run.status, 0) << report << ": " << run.err;
        return run.out.substr(0, run.out.find('\n'));
    }
    std::string dir_;
};

TEST_F(BatchRecipesTest, EpisodesWithGnuParallelRerunOnlyWhatIsMissing) {
    const std::string recipe = Recipe("episodes");
    e2e::RunResult run = Run(recipe);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> burnt;
    for (int i = 1; i <= 3; ++i) {
        std::string name = "ep" + std::to_string(i);
        SCOPED_TRACE(name);
        EXPECT_EQ(e2e::DecodeFile(Path("burnt/" + name + ".mkv")).frames.size(), 25u);
        EXPECT_EQ(Field("reports/" + name + ".json", "outcome"), "done");
        // The bytes are kept so that the second run can be shown to leave each output as it was.
        burnt.push_back(e2e::ReadFile(Path("burnt/" + name + ".mkv")));
    }

    // The second run burns nothing, and every report says why.
    run = Run(recipe);
    ASSERT_EQ(run.status, 0) << run.err;
    for (int i = 1; i <= 3; ++i) {
        std::string name = "ep" + std::to_string(i);
        SCOPED_TRACE(name);
        EXPECT_EQ(Field("reports/" + name + ".json", "outcome"), "skipped");
        EXPECT_NE(Field("reports/" + name + ".json", "reason").find("exists"), std::string::npos);
        EXPECT_EQ(e2e::ReadFile(Path("burnt/" + name + ".mkv")), burnt[i - 1]);
    }

    // A new episode that cannot be read fails alone: no output, a report
    // that says why, and GNU parallel's status counts one failure.
    e2e::WriteFile(Path("episodes/broken.mkv"), "not a video at all");
    // The subtitles are valid, so the failure can only come from the video.
    e2e::WriteFile(Path("episodes/broken.srt"), "1\n00:00:00,000 --> 00:00:01,000\nx\n");
    AddEpisode("ep4");
    run = Run(recipe);
    // Five episodes are listed by now. A status of exactly 1 means that the three skipped ones and
    // the new ep4 all count as successes.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(Field("reports/broken.json", "outcome"), "failed");
    EXPECT_NE(Field("reports/broken.json", "reason").find("broken.mkv"), std::string::npos);
    EXPECT_EQ(Field("reports/ep4.json", "outcome"), "done");
    EXPECT_EQ(Field("reports/ep1.json", "outcome"), "skipped");
    std::vector<std::string> names = e2e::ListDirectory(Path("burnt"));
    // Sorted because the check should not depend on the order of the listing. Comparing the whole
    // list also catches a partial file left behind by the broken episode.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ep1.mkv", "ep2.mkv", "ep3.mkv", "ep4.mkv"}));
}

TEST_F(BatchRecipesTest, SegmentsWithGnuParallelJoinIntoTheWholeVideo) {
    // Two audio tracks, as films with a second language or a commentary
    // have: the join keeps both.
    ASSERT_EQ(Run("ffmpeg -nostdin -v error -i movie.mkv -map 0 -map 0:a -c copy two.mkv && "
                  "mv two.mkv movie.mkv")
                  .status,
              0);
    // The 75 frames last 3 s, so a length of 1 gives three segments, with the first cut in the
    // middle of the cue.
    e2e::RunResult run = Run("len=1\n" + Recipe("segments"));
    ASSERT_EQ(run.status, 0) << run.err;
    // Three segments with a report each make six files, and the list for the join is the seventh.
    EXPECT_EQ(e2e::ListDirectory(Path("parts")).size(), 7u) << "three segments, reports, list";
    e2e::Decoded joined = e2e::DecodeFile(Path("movie-subbed.mkv"));
    e2e::Decoded source = e2e::DecodeFile(Path("movie.mkv"));
    EXPECT_EQ(joined.frames.size(), source.frames.size());
    // Makes sure that the source really has two tracks; otherwise the comparison below could pass
    // with the second one lost on both sides.
    ASSERT_EQ(source.audioPackets.size(), 2u);
    EXPECT_EQ(joined.audioPackets, source.audioPackets);
}

TEST_F(BatchRecipesTest, JobListsRunByTheTaskScriptOfSlurmAndKubernetes) {
    // The list's name is relative, and is found because Run changes into the test's folder first.
    const std::string task = "bash '" + DocsPath("burn-task.sh") + "' jobs.tsv";
    e2e::RunResult run = Run(Recipe("jobs-episodes"));
    ASSERT_EQ(run.status, 0) << run.err;
    for (int index = 0; index < 3; ++index) {
        // The assignment stands before the command, so the index holds for this one task only.
        // Indices count from 0: task 0 takes the first job of the list.
        run = Run("SLURM_ARRAY_TASK_ID=" + std::to_string(index) + " " + task);
        ASSERT_EQ(run.status, 0) << run.err;
    }
    for (int i = 1; i <= 3; ++i) {
        std::string name = "burnt/ep" + std::to_string(i) + ".mkv";
        EXPECT_EQ(e2e::DecodeFile(Path(name)).frames.size(), 25u) << name;
        EXPECT_EQ(Field(name + ".json", "outcome"), "done");
    }

    // The task script reads the same jobs.tsv, so this recipe has to replace the episode list, not
    // add to it. Indices 0 to 2 now mean the three segments.
    run = Run("len=1\n" + Recipe("jobs-segments"));
    ASSERT_EQ(run.status, 0) << run.err;
    for (int index = 0; index < 3; ++index) {
        // The index comes through the Kubernetes variable this time, so both names are tried
        // against the same script.
        run = Run("JOB_COMPLETION_INDEX=" + std::to_string(index) +
                  " SUBBURN_OPTIONS='--encoder ffv1' " + task);
        ASSERT_EQ(run.status, 0) << run.err;
    }
    run = Run("cd parts && ffmpeg -nostdin -v error -f concat -i list.txt -c copy ../joined.mkv");
    ASSERT_EQ(run.status, 0) << run.err;
    // A frame lost or doubled at a cut would change the total of 75.
    EXPECT_EQ(e2e::DecodeFile(Path("joined.mkv")).frames.size(), static_cast<size_t>(kFrames));

    // A task without an index, or past the end of the list, is a usage
    // mistake.
    EXPECT_EQ(Run(task).status, 2);
    // Three jobs have the indices 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(Run("SLURM_ARRAY_TASK_ID=3 " + task).status, 2);
}

TEST(BatchFiles, ManifestsParseAndUseOnlyOptionsSubburnHas) {
    // bash -n only parses the script; nothing in it is run.
    e2e::RunResult run = e2e::RunProgram({"bash", "-n", DocsPath("burn-task.sh")});
    EXPECT_EQ(run.status, 0) << run.err;
    // Each failed assert ends Python with a nonzero status and puts the offending part of the
    // manifest, where one is given, into run.err. The yaml module has to be installed.
    run = e2e::RunProgram(
        {"python3", "-c",
         "import sys, yaml\n"
         "job = yaml.safe_load(open(sys.argv[1]))\n"
         "spec = job['spec']\n"
         "assert job['kind'] == 'Job' and spec['completionMode'] == 'Indexed', job\n"
         "container = spec['template']['spec']['containers'][0]\n"
         "assert container['command'][0] == 'burn-task', container\n"
         "assert spec['template']['spec']['restartPolicy'] == 'Never'\n",
         DocsPath("burn-job.yaml")});
    EXPECT_EQ(run.status, 0) << run.err;
    // The manifest starts the container with the bare command burn-task, so the image has to
    // provide a program of that name.
    EXPECT_NE(e2e::ReadFile(DocsPath("Dockerfile")).find("/usr/local/bin/burn-task"),
              std::string::npos);

    // Every host option the docs give `subburn burn` is one it takes.
    std::string help = e2e::RunHost({"burn", "--help"}).out;
    std::string text =
        e2e::ReadFile(DocsPath("batch.md")) + e2e::ReadFile(DocsPath("burn-task.sh"));
    // Joins lines continued with a backslash, so that options on the following lines are seen
    // together with their command.
    text = std::regex_replace(text, std::regex("\\\\\n"), " ");
    std::set<std::string> used;
    std::istringstream lines(text);
    std::string line;
    const std::regex option("--[a-z][a-z-]*");
    while (std::getline(lines, line)) {
        // Scanning starts at the command itself, so options of a tool named earlier on the line,
        // such as GNU parallel, are not taken for subburn's.
        size_t at = line.find("subburn burn ");
        if (at == std::string::npos) continue;
        std::string rest = line.substr(at);
        for (std::sregex_iterator it(rest.begin(), rest.end(), option), end; it != end; ++it)
            used.insert(it->str());
    }
    // Guards the loop below, which would pass without checking anything if the scan found no
    // options.
    EXPECT_GE(used.size(), 6u);
    // The spaces around the name make it match whole: "--fps" is not found in "  --fps-from ".
    for (const std::string& name : used)
        EXPECT_NE(help.find("  " + name + " "), std::string::npos) << name << " is not in --help";
}

}  // namespace
