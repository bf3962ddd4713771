#pragma once
// The host's one error type: a message for the user, naming the file and the
// cause. Commands catch it at the top, print it and exit non-zero.

#include <stdexcept>
#include <string>

class HostError : public std::runtime_error {
  public:
    explicit HostError(const std::string& message) : std::runtime_error(message) {}
};
