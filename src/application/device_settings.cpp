#include "application/device_settings.h"

#include "application/voice_settings.h"
#include "audio/frontend.h"
#include "common/exceptions.h"

namespace talvero::application {

namespace {

const QString hear_myself_key = QStringLiteral("settings/hear_myself");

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
        throw InvalidValueError(std::string("No audio ") + direction
            + " device was found. Connect one and sign in again.");
    }
    const auto index = static_cast<std::size_t>(list.default_index);
    return QString::fromStdString(list.devices.at(index < list.devices.size() ? index : 0));
}

} // namespace

DeviceSettings::DeviceSettings(
    QSettings& settings, audio::WebRTCAudioFrontend& audio_frontend, const VoiceSettings& voice)
    : settings_(settings)
    , audio_frontend_(audio_frontend)
    , voice_(voice)
{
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
    device_name_in_ = value;
    Q_EMIT deviceNameInUpdated(value);
}

void DeviceSettings::set_device_name_out(const QString& value)
{
    device_name_out_ = value;
    Q_EMIT deviceNameOutUpdated(value);
}

bool DeviceSettings::hear_myself()
{
    if (!hear_myself_.value_or(false)) {
        hear_myself_ = settings_.value(hear_myself_key, false).toBool();
        Q_EMIT hearMyselfFlagChanged(*hear_myself_);
    }
    return *hear_myself_;
}

void DeviceSettings::set_hear_myself(bool value)
{
    hear_myself_ = value;
    settings_.setValue(hear_myself_key, value);
    Q_EMIT hearMyselfFlagChanged(value);
}

void DeviceSettings::choose_default_devices()
{
    const QString input = default_entry(audio_frontend_.devices_in(), "input");
    const QString output = default_entry(audio_frontend_.devices_out(), "output");
    set_device_name_in(input);
    set_device_name_out(output);
}

void DeviceSettings::slider_moved(double value)
{
    audio_frontend_.set_volume(value);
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
