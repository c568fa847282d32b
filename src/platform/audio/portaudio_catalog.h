/*
 * Declares the catalog that answers each device query from PortAudio itself and keeps no list
 * between calls.
 */
#pragma once

#include "platform/audio/device_catalog.h"
#include "platform/audio/portaudio_session.h"

namespace talvero::platform {

// The device catalog of the real audio library.
class PortAudioCatalog final : public DeviceCatalog {
public:
    [[nodiscard]] std::vector<HostApiRecord> host_apis() const override;
    [[nodiscard]] int default_host_api() const override;
    [[nodiscard]] std::vector<DeviceRecord> devices() const override;
    [[nodiscard]] PaError check_format(const FormatQuery& query) const override;
    [[nodiscard]] std::string error_text(PaError code) const override;

private:
    // Keeps the library initialised for the catalog's whole life, which the PortAudio calls need.
    PortAudioSession session_;
};

} // namespace talvero::platform
