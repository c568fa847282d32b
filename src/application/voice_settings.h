#pragma once

#include "common/json.h"

#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariantList>

#include <optional>

namespace talvero::application {

// The user's conversion type, language and voice with the gender of that
// voice, validated against the offers of the service settings, and their
// saved copies in the settings store. Every write emits its signal, also when
// the value did not change.
class VoiceSettings final : public QObject {
    Q_OBJECT

public:
    explicit VoiceSettings(QSettings& settings);

    [[nodiscard]] const std::optional<QString>& conversion_type() const noexcept { return conversion_type_; }
    [[nodiscard]] const std::optional<QString>& language() const noexcept { return language_; }
    [[nodiscard]] const std::optional<QString>& voice() const noexcept { return voice_; }
    [[nodiscard]] const std::optional<QString>& gender() const noexcept { return gender_; }
    [[nodiscard]] QVariantList voice_list() const { return voice_list_.value_or(QVariantList{}); }

    // Each stores the value when it is an offered key, else the first offered
    // key (no key at all when nothing is offered), then emits it.
    void set_conversion_type(const std::optional<QString>& value);
    void set_language(const std::optional<QString>& value);
    void set_voice(const std::optional<QString>& value);
    void set_gender(const std::optional<QString>& value);
    void set_voice_list(const QVariantList& value);

    [[nodiscard]] static QVariantList engine_list();
    // The languages of the current conversion type, looked up at each read.
    [[nodiscard]] QVariantList language_list() const;

    // Throws InvalidValueError when the record lacks what is read from it.
    void set_service_settings(Json service_settings);
    [[nodiscard]] bool has_service_settings() const noexcept { return service_settings_.has_value(); }
    // A sample rate of the current conversion type ("input_sample_rate" or
    // "output_sample_rate"); LookupError without service settings.
    [[nodiscard]] int sample_rate(const char* key) const;

    void voice_list_update();
    void get_gender_by_voice(const QString& voice);
    void load_settings();
    // A choice that holds no value is not written, so that closing before a
    // sign-in loses no saved choice.
    void save_settings();

Q_SIGNALS:
    void conversionTypeChanged(const QString& value);
    void languageChanged(const QString& value);
    void genderChanged(const QString& value);
    void voiceChanged(const QString& value);
    void voiceListChanged(const QVariantList& value);

private:
    [[nodiscard]] const Json& current_record() const;

    QSettings& settings_;
    std::optional<QString> conversion_type_;
    std::optional<QString> language_;
    std::optional<QString> gender_;
    std::optional<QString> voice_;
    std::optional<QVariantList> voice_list_;
    std::optional<Json> service_settings_;
};

// Checks the service settings once, where they arrive: a map from conversion
// type to a record with "language" (records with a text "key"), "voice"
// (records with text "language", "label", "key" and "gender") and the two
// whole-number sample rates. Throws InvalidValueError with the reason.
void check_service_settings(const Json& service_settings);

} // namespace talvero::application
