#pragma once
// A mistake in how the command was typed: exit status 2.

#include "host/run/host_error.h"

class UsageError : public HostError {
  public:
    using HostError::HostError;
};
