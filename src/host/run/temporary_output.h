#pragma once
// Writes an output under a temporary name beside it and renames it only when
// the run succeeds, so that a failed or interrupted run leaves nothing
// half-written and an existing file stays as it was until then.

#include <string>
#include <vector>

class TemporaryOutput {
  public:
    // Refuses (HostError) an output that is one of `inputs` or that cannot be
    // created. An existing output that is not a regular file (/dev/null, a
    // pipe) is written directly, and so is "-", the standard output.
    TemporaryOutput(const std::string& finalPath, const std::vector<std::string>& inputs);
    ~TemporaryOutput();  // removes the temporary file unless committed
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;

    const std::string& writePath() const { return writePath_; }
    // Renames the temporary file to the final name (HostError on failure).
    void Commit();

  private:
    std::string finalPath_;
    std::string writePath_;
    bool direct_ = false;
    bool committed_ = false;
};
