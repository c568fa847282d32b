/*
 * Keeps the chosen device names in memory and passes them to the audio front end together with the
 * sample rates that the voice settings give. The names are empty until they are set, so a choice
 * has to come before the define calls that read them.
 */
#include "application/device_settings.h"

#include "application/voice_settings.h"
#include "audio/frontend.h"
#include "common/exceptions.h"

namespace talvero::application {

namespace {

QStringList texts_of(const audio::DeviceList& list)
{
    QStringList texts;
    for (const std::string& device : list.devices) {
        texts.append(QString::fromStdString(device));
    }
    return texts;
}

QString default_entry(const audio::DeviceList& list, const char* direction)
{
    if (list.devices.empty()) {
        throw InvalidValueError(
            std::string("No audio ") + direction + " device was found. Connect one and sign in again.");
    }
    // A negative index wraps to a huge unsigned value and fails the range test like one past the
    // end. With three devices, 2 gives the third entry, while 3 or -1 gives the first.
    const auto index = static_cast<std::size_t>(list.default_index);
    return QString::fromStdString(list.devices.at(index < list.devices.size() ? index : 0));
}

} // namespace

DeviceSettings::DeviceSettings(
    QSettings& settings, audio::WebRTCAudioFrontend& audio_frontend, const VoiceSettings& voice)
    : audio_frontend_(audio_frontend)
    , voice_(voice)
    , hear_myself_(settings, QStringLiteral("settings/hear_myself"))
{
    connect(&hear_myself_, &StoredFlag::changed, this, &DeviceSettings::hearMyselfFlagChanged);
}

QStringList DeviceSettings::device_list_in() const
{
    return texts_of(audio_frontend_.devices_in());
}

QStringList DeviceSettings::device_list_out() const
{
    return texts_of(audio_frontend_.devices_out());
}

void DeviceSettings::set_device_name_in(const QString& value)
{
    // Stored before the signal, so a directly connected slot that reads the name back gets the new
    // one. Setting an equal name emits again.
    device_name_in_ = value;
    Q_EMIT deviceNameInUpdated(value);
}

void DeviceSettings::set_device_name_out(const QString& value)
{
    device_name_out_ = value;
    Q_EMIT deviceNameOutUpdated(value);
}

void DeviceSettings::choose_default_devices()
{
    // Both lookups come before either setter: if the output list is empty, the exception leaves
    // the input name unchanged and no signal goes out.
    const QString input = default_entry(audio_frontend_.devices_in(), "input");
    const QString output = default_entry(audio_frontend_.devices_out(), "output");
    set_device_name_in(input);
    set_device_name_out(output);
}

void DeviceSettings::slider_moved(double value)
{
    audio_frontend_.set_volume(value);
}

StreamChoice DeviceSettings::stream_choice() const
{
    // Uses the held flag because hear_myself() may load and emit, which a mere comparison of
    // choices must not cause. The rate keys match those of the define calls below.
    return {device_name_in(), device_name_out(), voice_.sample_rate("input_sample_rate"),
        voice_.sample_rate("output_sample_rate"), stored_hear_myself()};
}

void DeviceSettings::define_device_settings_in()
{
    audio_frontend_.define_device_settings_in(
        device_name_in().toStdString(), voice_.sample_rate("input_sample_rate"));
}

void DeviceSettings::define_device_settings_out()
{
    audio_frontend_.define_device_settings_out(
        device_name_out().toStdString(), voice_.sample_rate("output_sample_rate"));
}

} // namespace talvero::application
