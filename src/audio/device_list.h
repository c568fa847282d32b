#pragma once

#include <string>
#include <vector>

namespace talvero::audio {

// The devices of one direction as the pages show them: "* name" for every
// device that bears the default device's name, "  name" for the others.
struct DeviceList {
    int default_index = 0; // "default": position of the last marked device, 0 when none
    std::vector<std::string> devices;

    bool operator==(const DeviceList&) const = default;
};

} // namespace talvero::audio
