#include "platform/audio/device_presence.h"

namespace talvero::platform {

// The devices' own streams end when a device goes.
bool device_present(const std::string& /*device_name*/, Direction /*direction*/)
{
    return true;
}

bool sound_server_answers(const std::string& /*device_name*/)
{
    return true;
}

} // namespace talvero::platform
