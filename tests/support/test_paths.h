#pragma once
#include <string>

// Where the tests find their inputs.
namespace testpaths {

// A file under tests/fixtures.
std::string Fixture(const std::string& name);

// The folder of real subtitle files beside the checkout (../shared/testdata/subtitles),
// or SUBBURN_TESTDATA when set; empty when neither exists.
std::string RealSubtitlesDir();

// The built plug-in and host.
std::string PluginPath();
std::string HostPath();

// A fresh empty directory under the system's temporary folder.
std::string MakeTempDir();

}  // namespace testpaths
