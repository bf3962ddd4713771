#pragma once
// What writing a named file means for each kind of path the host writes
// (outputs, pictures, reports): a file is replaced whole, by a rename, so
// that nobody sees half of it; a pipe or a character device is written as
// it is, never replaced; anything else is refused.

#include <string>

struct WriteDestination {
    // Replace: a new file renamed onto `path` (it may not exist yet).
    // InPlace: `path` opened and written (a pipe, /dev/null, /dev/stdout).
    enum class Kind { kReplace, kInPlace };
    Kind kind = Kind::kReplace;
    // The name to rename onto or to open. For kReplace, a symbolic link is
    // followed, so that the file it names is replaced and the link stays.
    std::string path;
};

// Where writing `path` goes. `what` names the file in messages ("output",
// "report"). HostError for a directory or a path with no file name;
// UsageError for a block device or a socket, which no run may write over.
WriteDestination DestinationOf(const std::string& path, const std::string& what);

// The directory part of `path` ("." when it has none).
std::string DirectoryOf(const std::string& path);
// The part of `path` after its last '/'.
std::string BaseNameOf(const std::string& path);
