#pragma once
// --allow-network: INPUT may be an http:// or https:// URL. Without it every
// INPUT but "-" is a local path.

#include "demux/media_open.h"
#include "host/cli/command_line.h"

extern const HostOption kAllowNetworkOption;

// How INPUT is opened, as the command line asks.
MediaOpening InputOpeningFrom(const CommandLine& line);
