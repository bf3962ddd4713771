/*
 * Defines the option that permits network input and turns its presence into the setting used for
 * opening INPUT.
 */
#include "host/cli/network_option.h"

const HostOption kAllowNetworkOption = {
    "allow-network", nullptr,
    "read INPUT from an http:// or https:// URL (without it INPUT is a local file, whatever "
    "its name holds)"};

MediaOpening InputOpeningFrom(const CommandLine& line) {
    MediaOpening opening;
    opening.allowNetwork = line.Has("allow-network");
    return opening;
}
