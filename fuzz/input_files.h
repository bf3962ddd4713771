#pragma once
// A private folder for the files a fuzz target writes its input into, made
// once per process and removed again at exit with the files written there.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

class InputFiles {
  public:
    InputFiles() {
        char pattern[] = "/tmp/subburn-fuzz-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        dir_ = pattern;
    }
    InputFiles(const InputFiles&) = delete;
    InputFiles& operator=(const InputFiles&) = delete;
    ~InputFiles() {
        for (const std::string& name : written_) std::remove(Path(name).c_str());
        rmdir(dir_.c_str());
    }

    // Writes `bytes` as `name` in the folder; its path, or empty when the
    // file could not be written.
    std::string Write(const std::string& name, const void* bytes, size_t size) {
        const std::string path = Path(name);
        written_.insert(name);
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) return std::string();
        const bool whole = std::fwrite(bytes, 1, size, file) == size;
        return std::fclose(file) == 0 && whole ? path : std::string();
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        return Write(name, bytes.data(), bytes.size());
    }

  private:
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_;
    std::set<std::string> written_;
};
