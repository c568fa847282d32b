#include "platform/capture/capture_input.h"

namespace talvero::capture {

// DirectShow names the device as the audio library does.
CaptureInput capture_input_for_device(std::string_view device_name)
{
    return CaptureInput{"dshow", "audio=" + std::string(device_name), {}, std::nullopt};
}

} // namespace talvero::capture
