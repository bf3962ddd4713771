#pragma once
// Writes an output so that a failed, interrupted or killed run leaves
// nothing half-written and an existing file stays as it was until the run
// commits: into an unnamed file in the output's directory, linked into
// place at the end, where the file system has them; elsewhere under a
// temporary name beside it, renamed at the end. The data and the directory
// are flushed to the disk before and after the rename, so that after a
// power cut the name holds the old file or the whole new one.

#include <string>
#include <vector>

class TemporaryOutput {
  public:
    // Refuses (HostError) an output that is one of `inputs` or that cannot be
    // created, and what DestinationOf refuses. An output that is a pipe or a
    // character device (/dev/null, /dev/stdout) is written directly, and so
    // is "-", the standard output. Temporary files of earlier runs of this
    // output whose writer is gone are removed.
    TemporaryOutput(const std::string& finalPath, const std::vector<std::string>& inputs,
                    const std::string& what = "output");
    ~TemporaryOutput();  // discards the new file unless committed
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;

    // The name to open and write: the final path when written directly.
    const std::string& writePath() const { return writePath_; }
    // Whether the final path itself is written (a pipe, a device, "-").
    bool direct() const { return direct_; }
    // Puts the new file in place of the final name (HostError on failure).
    void Commit();

  private:
    void OpenUnnamed(const std::string& dir);
    void OpenNamed(const std::string& dir);
    void LinkIntoPlace();
    void Fail(const std::string& cause) const;

    std::string finalPath_;
    std::string what_;
    std::string targetPath_;  // the file replaced: finalPath_ with links followed
    std::string writePath_;
    std::string temporaryName_;  // the named temporary file, empty when unnamed
    int fd_ = -1;                // the new file, held open (and locked when named)
    bool direct_ = false;
    bool committed_ = false;
};

// Removes the temporary files beside `finalPath` that a run of subburn made
// and left when it was killed: only those whose writer no longer runs and
// holds no lock on them.
void RemoveStaleTemporaryFiles(const std::string& finalPath);
