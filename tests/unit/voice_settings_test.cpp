/*
 * Exercises the user's voice choices against the service's offer, their storage in an INI file and
 * the check of the service's JSON. Without service settings, setting a language or updating the
 * voice list throws, so the fixture sets those first, then the conversion type and the language,
 * and only then builds the voice list. Tests that store values use a temporary folder of their
 * own, so nothing carries over between them.
 */
#include "application/voice_settings.h"

#include "common/exceptions.h"
#include "common/utils.h"
#include "temporary_folder.h"

#include <QSettings>
#include <QSignalSpy>

#include <spdlog/sinks/ringbuffer_sink.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace talvero::application {
namespace {

// The shape the service sends: two languages, voices of both.
Json service_settings()
{
    // Two records share the key "ben" but differ in label and gender, which tells a first match
    // from a last one. Dieter stands between the English voices, so a filter by language has
    // something to skip.
    return Json::parse(R"({"convert_whisper": {
        "language": [{"key": "english", "label": "English"}, {"key": "german", "label": "German"}],
        "voice": [
            {"language": "english", "label": "Anna", "key": "anna", "gender": "female"},
            {"language": "german", "label": "Dieter", "key": "dieter", "gender": "male"},
            {"language": "english", "label": "Ben", "key": "ben", "gender": "male"},
            {"language": "english", "label": "Ben again", "key": "ben", "gender": "female"}],
        "input_sample_rate": 48000, "output_sample_rate": 48000}})");
}

class VoiceSettingsTest : public testing::Test {
protected:
    VoiceSettingsTest()
        : settings(QString::fromStdString((folder.path() / "settings.ini").string()), QSettings::IniFormat)
        , voice(settings)
    {
        voice.set_service_settings(service_settings());
        voice.set_conversion_type(QStringLiteral("convert_whisper"));
        voice.set_language(QStringLiteral("english"));
        // Builds the list from the type and language chosen above. Anna comes first in it, which
        // makes her the fallback for a voice that is not offered.
        voice.voice_list_update();
    }

    // The order of these members matters. The settings file lies in the folder, and voice works on
    // settings, so each must be built after the one before. Destruction runs in reverse, so
    // QSettings can still write its file before the folder goes.
    test::TemporaryFolder folder;
    QSettings settings;
    VoiceSettings voice;
};

// One write to one of the three choices, with the matching reader and the key expected afterwards.
struct ValidatedWrite {
    const char* name;
    std::function<void(VoiceSettings&, std::optional<QString>)> write;
    std::function<std::optional<QString>(const VoiceSettings&)> read;
    // No value and an empty string are separate inputs, and both lead to the first offered key.
    std::optional<QString> value;
    const char* stored;
};

class ValidatedWrites : public VoiceSettingsTest, public testing::WithParamInterface<ValidatedWrite> { };

TEST_P(ValidatedWrites, StoreAnOfferedKeyElseTheFirstOneAndAlwaysEmit)
{
    const ValidatedWrite& row = GetParam();
    // The spies are created after the fixture's own writes, so they count only the signals of the
    // write under test.
    QSignalSpy conversion(&voice, &VoiceSettings::conversionTypeChanged);
    QSignalSpy language(&voice, &VoiceSettings::languageChanged);
    QSignalSpy voice_spy(&voice, &VoiceSettings::voiceChanged);
    row.write(voice, row.value);
    EXPECT_EQ(row.read(voice), QString::fromUtf8(row.stored));
    // The sum covers all three signals, so a write must not set off one for another choice. It
    // also holds when nothing changes: in TypeEmpty the type is convert_whisper before and after,
    // and one signal is still sent.
    EXPECT_EQ(conversion.size() + language.size() + voice_spy.size(), 1);
}

// These wrappers give the setters and getters one signature each, so that a single table can hold
// rows for all three choices.
const auto write_type = [](VoiceSettings& v, const std::optional<QString>& x) { v.set_conversion_type(x); };
const auto read_type = [](const VoiceSettings& v) { return v.conversion_type(); };
const auto write_language = [](VoiceSettings& v, const std::optional<QString>& x) { v.set_language(x); };
const auto read_language = [](const VoiceSettings& v) { return v.language(); };
const auto write_voice = [](VoiceSettings& v, const std::optional<QString>& x) { v.set_voice(x); };
const auto read_voice = [](const VoiceSettings& v) { return v.voice(); };

// "dieter" is a key the service knows, but only for German. The fixture has chosen English, so the
// write falls back to "anna".
INSTANTIATE_TEST_SUITE_P(Rows, ValidatedWrites,
    testing::Values(ValidatedWrite{"TypeEmpty", write_type, read_type, QString(), "convert_whisper"},
        ValidatedWrite{"TypeUnknown", write_type, read_type, QStringLiteral("other"), "convert_whisper"},
        ValidatedWrite{"LanguageOffered", write_language, read_language, QStringLiteral("german"), "german"},
        ValidatedWrite{"LanguageNone", write_language, read_language, std::nullopt, "english"},
        ValidatedWrite{
            "LanguageUnknown", write_language, read_language, QStringLiteral("klingon"), "english"},
        ValidatedWrite{"VoiceOffered", write_voice, read_voice, QStringLiteral("ben"), "ben"},
        ValidatedWrite{"VoiceOfAnotherLanguage", write_voice, read_voice, QStringLiteral("dieter"), "anna"},
        ValidatedWrite{"VoiceEmpty", write_voice, read_voice, QString(), "anna"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(VoiceSettingsTest, TheVoiceListHoldsTheLanguagesVoicesInTheServicesOrder)
{
    QStringList keys;
    for (const QVariant& entry : voice.voice_list()) {
        keys.append(entry.toMap().value(QStringLiteral("key")).toString());
        // A QVariantMap returns its keys sorted, hence this order. The record's language is not
        // passed on.
        EXPECT_EQ(entry.toMap().keys(),
            (QStringList{QStringLiteral("gender"), QStringLiteral("key"), QStringLiteral("label")}));
    }
    // Both records with the key "ben" stay in the list; duplicates are not merged.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("anna"), QStringLiteral("ben"), QStringLiteral("ben")}));
}

TEST_F(VoiceSettingsTest, TheGenderIsThatOfTheFirstRecordOfTheVoiceAndMaleForAnUnknownOne)
{
    voice.get_gender_by_voice(QStringLiteral("ben"));
    EXPECT_EQ(voice.gender(), QStringLiteral("male"));
    // Setting female in between shows that the male expected for "nobody" is the fallback and not
    // a value left over from "ben".
    voice.get_gender_by_voice(QStringLiteral("anna"));
    EXPECT_EQ(voice.gender(), QStringLiteral("female"));
    voice.get_gender_by_voice(QStringLiteral("nobody"));
    EXPECT_EQ(voice.gender(), QStringLiteral("male"));
}

TEST_F(VoiceSettingsTest, LoadingTakesTheStoredChoicesAndEnglishWhenNoLanguageIsStored)
{
    settings.setValue(QStringLiteral("settings/voice"), QStringLiteral("ben"));
    voice.load_settings();
    EXPECT_EQ(voice.conversion_type(), QStringLiteral("convert_whisper"));
    EXPECT_EQ(voice.language(), QStringLiteral("english"));
}

TEST(VoiceSettingsBeforeSignIn, SavingKeepsTheStoredChoicesThatHoldNoValueHere)
{
    const test::TemporaryFolder folder;
    QSettings settings(
        QString::fromStdString((folder.path() / "settings.ini").string()), QSettings::IniFormat);
    settings.setValue(QStringLiteral("settings/language"), QStringLiteral("german"));
    settings.setValue(QStringLiteral("settings/voice"), QStringLiteral("dieter"));
    // No service settings are given and nothing is chosen, so all three choices are without a
    // value when they are saved. Saving must skip them: the two stored keys stay as they are, and
    // no key appears for the conversion type.
    VoiceSettings voice(settings);
    voice.save_settings();
    EXPECT_EQ(settings.value(QStringLiteral("settings/language")).toString(), QStringLiteral("german"));
    EXPECT_EQ(settings.value(QStringLiteral("settings/voice")).toString(), QStringLiteral("dieter"));
    EXPECT_FALSE(settings.contains(QStringLiteral("settings/conversion_type")));
}

TEST(VoiceSettingsBeforeSignIn, AListWithoutServiceSettingsFailsAndEmitsNothing)
{
    const test::TemporaryFolder folder;
    QSettings settings(
        QString::fromStdString((folder.path() / "settings.ini").string()), QSettings::IniFormat);
    VoiceSettings voice(settings);
    QSignalSpy language(&voice, &VoiceSettings::languageChanged);
    // The failure has to come before the choice is assigned and before the signal, since the
    // checks below expect no language and no emission.
    EXPECT_THROW(voice.set_language(QStringLiteral("english")), LookupError);
    EXPECT_THROW(voice.voice_list_update(), LookupError);
    EXPECT_EQ(language.size(), 0);
    EXPECT_FALSE(voice.language().has_value());
}

struct BrokenSettings {
    const char* name;
    // A JSON pointer into the valid record; "/convert_whisper/voice/1", for example, replaces
    // Dieter's whole entry.
    const char* pointer; // the member to change
    Json value;
};

class ServiceSettingsCheck : public testing::TestWithParam<BrokenSettings> { };

TEST_P(ServiceSettingsCheck, RefusesARecordThatLacksWhatIsReadFromIt)
{
    Json settings = service_settings();
    // The rest of the record stays valid, so a refusal can only come from this one member.
    settings[Json::json_pointer(GetParam().pointer)] = GetParam().value;
    EXPECT_THROW(check_service_settings(settings), InvalidValueError);
}

INSTANTIATE_TEST_SUITE_P(Rows, ServiceSettingsCheck,
    testing::Values(BrokenSettings{"NotARecord", "/convert_whisper", Json::array()},
        BrokenSettings{"NoLanguages", "/convert_whisper/language", Json::array()},
        BrokenSettings{"LanguagesNotAList", "/convert_whisper/language", "english"},
        BrokenSettings{"LanguageKeyANumber", "/convert_whisper/language/0/key", 7},
        BrokenSettings{"NoVoices", "/convert_whisper/voice", Json::array()},
        BrokenSettings{"VoiceWithoutGender", "/convert_whisper/voice/1",
            Json{{"language", "german"}, {"label", "D"}, {"key", "d"}}},
        BrokenSettings{"RateAText", "/convert_whisper/input_sample_rate", "48000"},
        BrokenSettings{"RateAFraction", "/convert_whisper/output_sample_rate", 44.1}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ServiceSettingsCheckOfTheServicesShape, AcceptsIt)
{
    // The rows above prove something only as long as the unchanged record passes.
    EXPECT_NO_THROW(check_service_settings(service_settings()));
}

TEST(SavedChoices, ThatCannotBeWrittenAreLoggedWithTheFilesName)
{
    const test::TemporaryFolder folder;
    // A plain file takes the name of the folder that settings.ini needs, so the write fails
    // whatever rights the user running the test has.
    std::ofstream(folder.path() / "TalveroApp") << "a file where the settings folder should be";
    const std::string file = (folder.path() / "TalveroApp" / "settings.ini").string();
    QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
    VoiceSettings voice(settings);
    voice.set_service_settings(service_settings());
    voice.set_conversion_type(QStringLiteral("convert_whisper"));
    const auto lines = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8);
    // Level and message only: without a time, the line can be compared exactly.
    lines->set_pattern("%l %v");
    // Added after the setup, so only messages from saving are caught. The logger is shared by the
    // process, so the sink is taken out again below and later tests do not log into it.
    get_logger("application")->sinks().push_back(lines);
    voice.save_settings();
    auto& sinks = get_logger("application")->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), lines), sinks.end());
    // Exactly one line is expected. Only the conversion type was chosen, and the language and
    // voice hold no value that could be lost.
    EXPECT_EQ(lines->last_formatted(),
        (std::vector<std::string>{
            "error The settings file " + file + " cannot be written: settings/conversion_type is lost\n"}));
}

} // namespace
} // namespace talvero::application
