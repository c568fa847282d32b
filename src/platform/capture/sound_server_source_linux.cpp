#include "platform/capture/sound_server_source.h"

#include "common/c_handle.h"

namespace talvero::capture {

namespace {

using ConfigCopy = CHandle<snd_config_t, &snd_config_delete>;
using ConfigReference = CHandle<snd_config_t, &snd_config_unref>;

std::optional<std::string> string_field(snd_config_t* definition, const char* key)
{
    snd_config_t* node = nullptr;
    const char* value = nullptr;
    if (snd_config_search(definition, key, &node) < 0 || snd_config_get_string(node, &value) < 0
        || value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

} // namespace

std::optional<SoundServerSource> sound_server_source(snd_config_t* top, const std::string& pcm_name)
{
    snd_config_t* found = nullptr;
    // Expands the definition's arguments and references into a copy of its own.
    if (snd_config_search_definition(top, "pcm", pcm_name.c_str(), &found) < 0) {
        return std::nullopt;
    }
    const ConfigCopy definition(found);
    if (string_field(definition.get(), "type") != "pulse") {
        return std::nullopt;
    }
    // No device, or an empty one (the plugin's own "pulse" PCM), is the
    // server's default source.
    auto device = string_field(definition.get(), "device");
    if (!device || device->empty()) {
        device = "default";
    }
    return SoundServerSource{string_field(definition.get(), "server"), *device};
}

std::optional<SoundServerSource> sound_server_source(const std::string& pcm_name)
{
    snd_config_t* top = nullptr;
    if (snd_config_update_ref(&top) < 0) {
        return std::nullopt;
    }
    const ConfigReference configuration(top);
    return sound_server_source(configuration.get(), pcm_name);
}

} // namespace talvero::capture
