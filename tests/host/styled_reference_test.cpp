// Real ASS/SSA files drawn with their own styles, compared with frames that
// ffmpeg's subtitles filter (libass) drew at the same moments onto the
// same flat grey RGB clip with the same pinned fonts (the references in
// tests/fixtures/styled, made by scripts/make-styled-references). The
// text masks, the pixels that differ from the grey, must overlap: by at
// least 0.6 of their union at every sample.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "support/test_paths.h"

namespace {

struct Sample {
    std::string file;
    std::string ms;
    std::string encoding;
    std::string reference;
};

std::vector<Sample> ReadSamples() {
    std::vector<Sample> samples;
    std::ifstream in(testpaths::Fixture("styled/samples.tsv"));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Sample sample;
        std::getline(fields, sample.file, '\t');
        std::getline(fields, sample.ms, '\t');
        std::getline(fields, sample.encoding, '\t');
        std::getline(fields, sample.reference, '\t');
        samples.push_back(sample);
    }
    return samples;
}

// The pixels whose luma lies more than a small step from the clip's grey,
// which is the most common luma of the frame.
std::vector<bool> TextMask(const e2e::DecodedFrame& frame) {
    int histogram[256] = {};
    for (uint8_t value : frame.luma) ++histogram[value];
    const int grey = static_cast<int>(std::max_element(histogram, histogram + 256) - histogram);
    std::vector<bool> mask(frame.luma.size());
    for (size_t i = 0; i < frame.luma.size(); ++i) mask[i] = std::abs(frame.luma[i] - grey) > 12;
    return mask;
}

double IntersectionOverUnion(const std::vector<bool>& a, const std::vector<bool>& b) {
    int64_t both = 0, either = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        both += a[i] && b[i];
        either += a[i] || b[i];
    }
    return either == 0 ? 1.0 : static_cast<double>(both) / either;
}

e2e::DecodedFrame OnlyFrame(const std::string& path) {
    e2e::Decoded decoded = e2e::DecodeFile(path);
    return decoded.frames.empty() ? e2e::DecodedFrame{} : decoded.frames.front();
}

// "alexp_HellBoy2_mojibake_84500" for the sample's reference picture.
std::string SampleName(const ::testing::TestParamInfo<Sample>& info) {
    std::string name = info.param.reference.substr(0, info.param.reference.rfind('.'));
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

TEST(StyledReferenceSamples, TheTableIsRead) { ASSERT_FALSE(ReadSamples().empty()); }

// One case per row of the table, so that the rows run side by side.
class StyledReferenceTest : public ::testing::TestWithParam<Sample> {};

TEST_P(StyledReferenceTest, TextLiesWhereLibassPutsIt) {
    const Sample& sample = GetParam();
    const std::string data = testpaths::RealSubtitlesDir();
    if (data.empty()) GTEST_SKIP() << "no real subtitle files beside the checkout";
    setenv("FONTCONFIG_FILE", testpaths::Fixture("fonts/fonts.conf").c_str(), 1);
    const std::string dir = testpaths::MakeTempDir();
    const std::string clip = dir + "/grey.mkv";
    // Ten frames a second, of which only the first and those from half a
    // second before the sample on are written: the frames around the sample
    // are those of a whole clip, at a small part of the cost.
    const int64_t ms = std::stoll(sample.ms);
    const std::string source =
        "color=c=0x808080:size=640x360:rate=10:duration=" + std::to_string(ms / 1000 + 1);
    const std::string kept = "select='eq(n\\,0)+gte(t\\," +
                             std::to_string(std::max<int64_t>(0, ms - 500) / 100) + "/10)'";
    const e2e::RunResult made = e2e::RunProgram(
        {"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source, "-vf", kept,
         "-fps_mode", "passthrough", "-pix_fmt", "rgb24", "-c:v", "ffv1", clip});
    ASSERT_EQ(made.status, 0) << made.err;

    const std::string out = dir + "/" + sample.reference;
    std::vector<std::string> args = {"preview", clip, data + "/" + sample.file, "--at",
                                     sample.ms + "ms", out, "--quiet",
                                     // The plain reader finds no text in a file of drawings alone.
                                     "--allow-empty"};
    if (!sample.encoding.empty() && sample.encoding != "UTF-16LE") {
        args.insert(args.end(), {"--charenc", sample.encoding});
    }
    const e2e::RunResult run = e2e::RunHost(args);
    ASSERT_EQ(run.status, 0) << sample.file << " at " << sample.ms << ": " << run.err;
    const e2e::DecodedFrame ours = OnlyFrame(out);
    const e2e::DecodedFrame theirs = OnlyFrame(testpaths::Fixture("styled/" + sample.reference));
    ASSERT_EQ(ours.luma.size(), theirs.luma.size()) << sample.reference;
    const double iou = IntersectionOverUnion(TextMask(ours), TextMask(theirs));
    std::printf("text mask against libass through ffmpeg: %s at %s ms, IoU %.3f\n",
                sample.file.c_str(), sample.ms.c_str(), iou);
    EXPECT_GE(iou, 0.6) << sample.file << " at " << sample.ms << " ms";
}

void PrintTo(const Sample& sample, std::ostream* out) {
    *out << sample.file << " at " << sample.ms << " ms";
}

INSTANTIATE_TEST_SUITE_P(Samples, StyledReferenceTest, ::testing::ValuesIn(ReadSamples()),
                         SampleName);

}  // namespace
