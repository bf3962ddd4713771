#pragma once
// A writable, null-terminated argument vector over strings it owns, for
// calling what takes argc and argv.

#include <string>
#include <utility>
#include <vector>

class ArgVector {
  public:
    explicit ArgVector(std::vector<std::string> items) : items_(std::move(items)) {
        for (std::string& s : items_) pointers_.push_back(s.data());
        pointers_.push_back(nullptr);
    }
    ArgVector(const ArgVector&) = delete;
    ArgVector& operator=(const ArgVector&) = delete;

    int argc() const { return static_cast<int>(items_.size()); }
    char** argv() { return pointers_.data(); }

  private:
    std::vector<std::string> items_;
    std::vector<char*> pointers_;
};
