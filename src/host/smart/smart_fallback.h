#pragma once
// Thrown when a smart burn finds, part way, that it cannot splice the input
// (the input reads differently the second time, the encoder reorders more
// than the source). The output is then left unwritten and the burn is run
// again in full.

#include <string>

#include "host/run/host_error.h"

class SmartFallback : public HostError {
  public:
    explicit SmartFallback(const std::string& why) : HostError(why) {}
};
