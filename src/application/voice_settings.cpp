/*
 * Holds the current conversion type, language, voice and gender, and checks the first three
 * against what is on offer. The service settings are checked once when they are set, which lets
 * later reads take fields without testing them again. The choices build on each other: the
 * conversion type selects the record, the record gives the languages and voices, and the language
 * filters the voice list. They therefore have to be set in that order, with the voice list
 * refreshed before a voice is chosen. Setters emit their signal even when the value stays the
 * same.
 */
#include "application/voice_settings.h"

#include "application/settings_writer.h"
#include "common/exceptions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariantMap>

#include <array>
#include <utility>

namespace talvero::application {

namespace {

const QString conversion_type_key = QStringLiteral("settings/conversion_type");
const QString language_key = QStringLiteral("settings/language");
const QString voice_key = QStringLiteral("settings/voice");

// The offered value, else the first offered key.
std::optional<QString> validated(const std::optional<QString>& value, const QVariantList& offers)
{
    std::optional<QString> first;
    for (const QVariant& offer : offers) {
        const QString key = offer.toMap().value(QStringLiteral("key")).toString();
        if (value && !value->isEmpty() && key == *value) {
            return key;
        }
        if (!first) {
            first = key;
        }
    }
    return first;
}

std::optional<QString> stored_text(const QSettings& settings, const QString& key)
{
    const QVariant value = settings.value(key);
    // Keeps a setting that was never stored apart from one stored as an empty text, so that
    // value_or() in load_settings() replaces only the former.
    if (!value.isValid() || value.isNull()) {
        return std::nullopt;
    }
    return value.toString();
}

void require_text(const Json& record, const char* key, const std::string& where)
{
    // The order matters: contains() and the const operator[] may run only once the record is known
    // to be an object that has the key.
    if (!record.is_object() || !record.contains(key) || !record[key].is_string()) {
        throw InvalidValueError(
            "The service settings are incomplete: " + where + " has no text \"" + key + "\"");
    }
}

} // namespace

void check_service_settings(const Json& service_settings)
{
    if (!service_settings.is_object() || service_settings.empty()) {
        throw InvalidValueError("The service settings offer no conversion type");
    }
    // Every record is checked, not just the selected one, so a later change of conversion type
    // cannot land on an incomplete record.
    for (const auto& [type, record] : service_settings.items()) {
        const std::string where = "\"" + type + "\"";
        if (!record.is_object()) {
            throw InvalidValueError("The service settings are incomplete: " + where + " is not a record");
        }
        for (const char* rate : {"input_sample_rate", "output_sample_rate"}) {
            // A rate of 16000 passes, but 16000.5 or "16000" does not, because sample_rate() reads
            // the value as an int.
            if (!record.contains(rate) || !record[rate].is_number_integer()) {
                throw InvalidValueError("The service settings are incomplete: " + where
                    + " has no whole-number \"" + rate + "\"");
            }
        }
        for (const char* list : {"language", "voice"}) {
            // Empty lists are refused too, so validated() has a first language to fall back on.
            if (!record.contains(list) || !record[list].is_array() || record[list].empty()) {
                throw InvalidValueError(
                    "The service settings are incomplete: " + where + " offers no \"" + list + "\"");
            }
        }
        for (const Json& language : record["language"]) {
            require_text(language, "key", "a language of " + where);
        }
        for (const Json& voice : record["voice"]) {
            for (const char* key : {"language", "label", "key", "gender"}) {
                require_text(voice, key, "a voice of " + where);
            }
        }
    }
}

VoiceSettings::VoiceSettings(QSettings& settings)
    : settings_(settings)
{
}

void VoiceSettings::set_conversion_type(const std::optional<QString>& value)
{
    // While engine_list() has a single entry, any input ends as "convert_whisper", and
    // current_record() then needs a record of that name.
    conversion_type_ = validated(value, engine_list());
    Q_EMIT conversionTypeChanged(conversion_type_.value_or(QString()));
}

void VoiceSettings::set_language(const std::optional<QString>& value)
{
    // Throws LookupError before the old language is touched if there is no record for the current
    // conversion type.
    language_ = validated(value, language_list());
    Q_EMIT languageChanged(language_.value_or(QString()));
}

void VoiceSettings::set_voice(const std::optional<QString>& value)
{
    // Checks against the list as it stands now. With an empty list the voice becomes unset and the
    // signal carries an empty text.
    voice_ = validated(value, voice_list());
    Q_EMIT voiceChanged(voice_.value_or(QString()));
}

void VoiceSettings::set_gender(const std::optional<QString>& value)
{
    // Taken as given, with no check against any offer.
    gender_ = value;
    Q_EMIT genderChanged(gender_.value_or(QString()));
}

void VoiceSettings::set_voice_list(const QVariantList& value)
{
    voice_list_ = value;
    Q_EMIT voiceListChanged(value);
}

QVariantList VoiceSettings::engine_list()
{
    return {QVariantMap{{QStringLiteral("label"), QStringLiteral("Whisper")},
        {QStringLiteral("key"), QStringLiteral("convert_whisper")}}};
}

QVariantList VoiceSettings::language_list() const
{
    // Goes through JSON text to turn the service's array into Qt values. Each entry stays a map
    // with its "key", which validated() looks up.
    const std::string languages = current_record()["language"].dump();
    return QJsonDocument::fromJson(QByteArray::fromStdString(languages)).array().toVariantList();
}

void VoiceSettings::set_service_settings(Json service_settings)
{
    // Runs before the move, so a refused document throws and leaves the earlier settings in place.
    check_service_settings(service_settings);
    service_settings_ = std::move(service_settings);
}

int VoiceSettings::sample_rate(const char* key) const
{
    return current_record()[key].get<int>();
}

const Json& VoiceSettings::current_record() const
{
    if (!service_settings_) {
        throw LookupError("No service settings yet");
    }
    const std::string type = conversion_type_.value_or(QString()).toStdString();
    // Needed because operator[] on a const Json does not handle a missing key. An unset conversion
    // type is looked up as an empty name.
    if (!service_settings_->contains(type)) {
        throw LookupError("The service settings have no conversion type \"" + type + "\"");
    }
    return (*service_settings_)[type];
}

void VoiceSettings::voice_list_update()
{
    const std::string language = language_.value_or(QString()).toStdString();
    QVariantList voices;
    for (const Json& voice : current_record()["voice"]) {
        // Compares the voice's "language" with the chosen language's key, so both have to use the
        // same spelling.
        if (voice["language"].get<std::string>() == language) {
            voices.append(QVariantMap{
                {QStringLiteral("label"), QString::fromStdString(voice["label"].get<std::string>())},
                {QStringLiteral("key"), QString::fromStdString(voice["key"].get<std::string>())},
                {QStringLiteral("gender"), QString::fromStdString(voice["gender"].get<std::string>())}});
        }
    }
    // Replaces the list in one step, after the loop, and announces it once. The chosen voice is
    // not checked again here.
    set_voice_list(voices);
}

void VoiceSettings::get_gender_by_voice(const QString& voice)
{
    // Stays "male" when no entry of the current list has this key.
    QString gender = QStringLiteral("male");
    for (const QVariant& entry : voice_list()) {
        const QVariantMap record = entry.toMap();
        if (record.value(QStringLiteral("key")).toString() == voice) {
            gender = record.value(QStringLiteral("gender")).toString();
            break;
        }
    }
    set_gender(gender);
}

void VoiceSettings::load_settings()
{
    // Comes first because set_language() reads the record that this choice selects. Service
    // settings have to be present by then, or the next line throws.
    set_conversion_type(stored_text(settings_, conversion_type_key));
    // If "english" is not on offer either, validated() falls back to the first language.
    set_language(stored_text(settings_, language_key).value_or(QStringLiteral("english")));
    set_voice(stored_text(settings_, voice_key));
}

void VoiceSettings::save_settings()
{
    using Choice = std::pair<const QString&, const std::optional<QString>&>;
    const std::array<Choice, 3> choices{
        {{conversion_type_key, conversion_type_}, {language_key, language_}, {voice_key, voice_}}};
    for (const auto& [key, value] : choices) {
        // An unset choice is skipped, so its earlier stored value survives. Gender is not stored;
        // get_gender_by_voice() can derive it from the voice.
        if (value) {
            write_setting(settings_, key, *value);
        }
    }
}

} // namespace talvero::application
