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

// A fresh empty directory under the system's temporary folder, removed
// with its contents when the test process ends.
std::string MakeTempDir();

// Writes `bytes` to a file `name` in a temporary folder made once per
// suite; returns its path.
std::string WriteTempFile(const std::string& name, const std::string& bytes);

// The bytes of a UTF-16LE file with its byte-order mark: every unit of
// `text`, or every byte of `latin1` as one unit.
std::string Utf16LeFile(const std::u16string& text);
std::string Utf16LeFile(const std::string& latin1);

}  // namespace testpaths
