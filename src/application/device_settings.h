#pragma once

#include "application/stored_flag.h"

#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <optional>

namespace talvero::audio {
class WebRTCAudioFrontend;
}

namespace talvero::application {

class VoiceSettings;

// What the conversion streams are built from: equal choices build equal
// streams.
struct StreamChoice {
    QString device_in;
    QString device_out;
    int samplerate_in = 0; // as the conversion type asks for them
    int samplerate_out = 0;
    bool hear_myself = false;

    friend bool operator==(const StreamChoice&, const StreamChoice&) = default;
};

// The chosen microphone and output device, the hear-myself flag and the
// monitor volume, handed to the audio front end; and the restart flag that
// makes the next conversion start rebuild the streams.
class DeviceSettings final : public QObject {
    Q_OBJECT

public:
    DeviceSettings(
        QSettings& settings, audio::WebRTCAudioFrontend& audio_frontend, const VoiceSettings& voice);

    // Asked of the front end at every read.
    [[nodiscard]] QStringList device_list_in() const;
    [[nodiscard]] QStringList device_list_out() const;

    [[nodiscard]] QString device_name_in() const { return device_name_in_.value_or(QString()); }
    [[nodiscard]] QString device_name_out() const { return device_name_out_.value_or(QString()); }
    void set_device_name_in(const QString& value);
    void set_device_name_out(const QString& value);

    // While the flag is off, each read loads it from the settings store again
    // and emits it again.
    [[nodiscard]] bool hear_myself() { return hear_myself_.read(); }
    void set_hear_myself(bool value) { hear_myself_.write(value); }
    // The flag as held here, without loading it.
    [[nodiscard]] bool stored_hear_myself() const noexcept { return hear_myself_.held(); }

    // Chooses the front end's devices at the default entries of both lists.
    // Throws InvalidValueError with a text for the pages when a list is empty.
    void choose_default_devices();

    void change_voice_settings() noexcept { voice_settings_changed_ = true; }
    void clear_voice_settings_changed() noexcept { voice_settings_changed_ = false; }
    [[nodiscard]] bool voice_settings_changed() const noexcept { return voice_settings_changed_; }
    // Throws as the choice of the formats does when the service settings
    // name no rates for the conversion type.
    [[nodiscard]] StreamChoice stream_choice() const;

    void slider_moved(double value);
    void define_device_settings_in();
    void define_device_settings_out();

Q_SIGNALS:
    void deviceNameInUpdated(const QString& value);
    void deviceNameOutUpdated(const QString& value);
    void hearMyselfFlagChanged(bool value);

private:
    audio::WebRTCAudioFrontend& audio_frontend_;
    const VoiceSettings& voice_;
    std::optional<QString> device_name_in_;
    std::optional<QString> device_name_out_;
    StoredFlag hear_myself_;
    bool voice_settings_changed_ = false;
};

} // namespace talvero::application
