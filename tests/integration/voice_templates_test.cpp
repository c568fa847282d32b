/*
 * Drives VoiceTemplates against the service and checks what a user would notice: the errors from
 * PagePrinters, the files in the cache folder, the log and the state of the media player. A test
 * selects a voice, builds the object with templates_of() and requests the template with listen().
 * The voice has to be selected first, because the request is for the voice chosen at that moment.
 * The fixture owns the settings, the cache path and the log sink, so they outlast a change of user
 * within one test.
 */
#include "application/page_printers.h"
#include "application/voice_settings.h"
#include "application/voice_templates.h"
#include "build_settings.h"
#include "common/utils.h"
#include "platform/http/session.h"
#include "platform/tasks/task_runner.h"
#include "temporary_folder.h"
#include "test_token.h"

#include <QMediaPlayer>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <spdlog/sinks/ringbuffer_sink.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>

namespace talvero::application {
namespace {

const std::string service_url = "https://" + std::string(build::service_host);

// Voice keys as a service might send them: the stand-in's own, and keys that
// would leave the cache folder or add a query key if used as they are.
Json offered_voices()
{
    // Template names join language and voice key, so the key anna gives english_anna. The outer
    // key has to equal the conversion type that the fixture selects.
    return Json::parse(R"({"convert_whisper": {
        "language": [{"key": "english"}],
        "voice": [
            {"language": "english", "label": "Anna", "key": "anna", "gender": "female"},
            {"language": "english", "label": "Nobody", "key": "nobody", "gender": "male"},
            {"language": "english", "label": "Up", "key": "../../escaped", "gender": "male"},
            {"language": "english", "label": "Query", "key": "anna&file_name=english_ben", "gender": "male"},
            {"language": "english", "label": "Dots", "key": "x.2", "gender": "male"}],
        "input_sample_rate": 48000, "output_sample_rate": 48000}})");
}

// A fixture: made and destroyed by the test framework only.
// NOLINTNEXTLINE(cppcoreguidelines-special-member-functions,cppcoreguidelines-virtual-class-destructor)
class VoiceTemplatesTest : public testing::Test {
protected:
    // The order of the member declarations matters here: folder comes before settings and settings
    // before voice, because each is used to build the next.
    VoiceTemplatesTest()
        : settings(QString::fromStdString((folder.path() / "settings.ini").string()), QSettings::IniFormat)
        , voice(settings)
    {
        voice.set_service_settings(offered_voices());
        voice.set_conversion_type(QStringLiteral("convert_whisper"));
        voice.set_language(QStringLiteral("english"));
        voice.voice_list_update();
        // Level and message only: a time stamp would make the exact comparisons in the tests
        // impossible.
        log_lines->set_pattern("%l %v");
        get_logger("application")->sinks().push_back(log_lines);
    }

    ~VoiceTemplatesTest() override
    {
        auto& sinks = get_logger("application")->sinks();
        // Otherwise the logger would keep its share of this sink, which would go on collecting
        // lines from later tests.
        sinks.erase(std::remove(sinks.begin(), sinks.end(), log_lines), sinks.end());
    }

    // Replaces the VoiceTemplates of an earlier call, so a reference returned before must not be
    // used afterwards. Cache, settings and log stay, which lets a test act as a second user of the
    // same cache.
    VoiceTemplates& templates_of(const std::string& token, const std::string& url = service_url)
    {
        templates = std::make_unique<VoiceTemplates>(VoiceTemplates::Collaborators{runner, session,
            [token] { return std::optional<std::string>(token); }, voice, printers, url, cache});
        return *templates;
    }

    // Asks for the template and waits for its download, if any.
    static void listen(VoiceTemplates& player)
    {
        player.listen_voice_template();
        // A template that is already cached needs no download, so this wait ends at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !player.downloading(); }, 30000));
    }

    // The files of the cache folder and of the folder above it.
    [[nodiscard]] std::vector<std::string> files_around_the_cache() const
    {
        std::vector<std::string> names;
        // The walk starts two levels above the cache, so a file written to ../../ as seen from the
        // cache is found too.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
            if (entry.is_regular_file() && entry.path().filename() != "settings.ini") {
                names.push_back(std::filesystem::relative(entry.path(), folder.path()).string());
            }
        }
        return names;
    }

    // Declared first and so destroyed last. In the same way templates is destroyed before the
    // runner, session, printers and voice it was built with.
    test::TemporaryFolder folder;
    std::filesystem::path cache = folder.path() / "TalveroAI" / "TalveroApp";
    QSettings settings;
    VoiceSettings voice;
    PagePrinters printers;
    http::Session session;
    platform::TaskRunner runner;
    std::unique_ptr<VoiceTemplates> templates;
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> log_lines
        = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8);
};

TEST_F(VoiceTemplatesTest, ATemplateIsDownloadedOnceThenPlayedFromTheCacheAlsoForAnotherUser)
{
    // The spy records only signals emitted after its creation, so it has to exist before the
    // request.
    QSignalSpy errors(&printers, &PagePrinters::settingsError);
    voice.set_voice(QStringLiteral("anna"));
    listen(templates_of(test::unsigned_id_token("first-user")));
    EXPECT_EQ(errors.size(), 0);
    EXPECT_EQ(log_lines->last_formatted(),
        (std::vector<std::string>{"info Voice template english_anna downloaded\n"}));
    EXPECT_EQ(files_around_the_cache(), (std::vector<std::string>{"TalveroAI/TalveroApp/english_anna.wav"}));
    std::ifstream file(cache / "english_anna.wav", std::ios::binary);
    const std::string body((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(body.substr(0, 4), "RIFF");
    // 44 bytes are the header of a plain PCM wave file and 48000 the sample data, so a reply that
    // was cut short would fail here.
    EXPECT_EQ(body.size(), 44U + 48000U);

    // Another user's token that the service would refuse: the cache answers.
    listen(templates_of("not-a-token"));
    EXPECT_EQ(errors.size(), 0);
    // Still the one line of the first download: a second download would have added another.
    EXPECT_EQ(log_lines->last_formatted().size(), 1U);
}

TEST_F(VoiceTemplatesTest, TheWholeTemplatePlaysToItsEnd)
{
    voice.set_voice(QStringLiteral("anna"));
    VoiceTemplates& player = templates_of(test::unsigned_id_token("player"));
    listen(player);
    ASSERT_NE(player.player(), nullptr);
    // The wait runs the event loop, so the player's status can change meanwhile.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return player.player()->mediaStatus() == QMediaPlayer::EndOfMedia; }, 10000))
        << "status " << player.player()->mediaStatus() << ", error "
        << player.player()->errorString().toStdString();
    EXPECT_EQ(player.player()->error(), QMediaPlayer::NoError);
}

// One row: name becomes the suffix of the test's name, voice is the key to select, and text is the
// expected message with its markup characters already escaped.
struct FailedTemplate {
    const char* name;
    const char* voice;
    const char* text;
};

// GoogleTest prints a failing row through this operator instead of showing the bytes of the
// struct.
std::ostream& operator<<(std::ostream& out, const FailedTemplate& row)
{
    return out << row.name;
}

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class FailedTemplates : public VoiceTemplatesTest, public testing::WithParamInterface<FailedTemplate> { };

TEST_P(FailedTemplates, ShowTheFailureTextWriteNoFileAndStayInTheCacheFolder)
{
    QSignalSpy errors(&printers, &PagePrinters::settingsError);
    voice.set_voice(QString::fromUtf8(GetParam().voice));
    listen(templates_of(test::unsigned_id_token("user")));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString().toStdString(),
        std::string("<p align=\"center\">") + GetParam().text + "</p>");
    EXPECT_TRUE(files_around_the_cache().empty());
}

// The stand-in answers 404 for names it does not know: the unsafe keys reach
// it whole (as one query value) and are refused like any unknown name. The
// pages show the keys as they stand, never as markup.
INSTANTIATE_TEST_SUITE_P(Rows, FailedTemplates,
    testing::Values(FailedTemplate{"Unknown", "nobody", "Can't play english_nobody voice template"},
        FailedTemplate{"ParentFolders", "../../escaped", "Can't play english_../../escaped voice template"},
        FailedTemplate{"QueryKey", "anna&file_name=english_ben",
            "Can't play english_anna&amp;file_name=english_ben voice template"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(VoiceTemplatesTest, AReplyThatIsNoWaveFileIsNotCached)
{
    QSignalSpy errors(&printers, &PagePrinters::settingsError);
    voice.set_voice(QStringLiteral("anna"));
    // The stand-in's test route answers 200 with a short text.
    listen(templates_of(test::unsigned_id_token("user"), service_url + "/test/text"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(),
        QStringLiteral("<p align=\"center\">Can't play english_anna voice template</p>"));
    EXPECT_TRUE(files_around_the_cache().empty());
}

TEST_F(VoiceTemplatesTest, CachedFileNamesKeepTheWholeNameInsideTheFolder)
{
    // The test asks for file names only and downloads nothing, so the token's content does not
    // matter.
    const VoiceTemplates& names = templates_of("token");
    for (const char* name :
        {"english_../../escaped", "english_x.2", "english_x.3", "/etc/passwd", "..", "a\\b:c"}) {
        const std::filesystem::path file = names.cached_file(name);
        // Joining /etc/passwd to the cache with the path operator would replace the cache path
        // altogether. Comparing the parent catches that, and also a separator left in the name.
        EXPECT_EQ(file.parent_path(), cache) << name;
        EXPECT_EQ(file.extension(), ".wav") << name;
        EXPECT_NE(file.filename().string().front(), '.') << name;
    }
    // Replacing the part after the dot by .wav would turn both names into english_x.wav, and one
    // voice would play the other's template.
    EXPECT_NE(names.cached_file("english_x.2"), names.cached_file("english_x.3"));
    EXPECT_EQ(names.cached_file("english_anna"), cache / "english_anna.wav");
}

TEST_F(VoiceTemplatesTest, ACachedFileThatCannotBePlayedIsDeletedAndDownloadedAgainNextTime)
{
    std::filesystem::create_directories(cache);
    // RIFF at byte 0 and WAVE at byte 8 look like a real wave header, so the fault shows only when
    // the file is played. The temporary stream closes at the end of this statement, before the
    // file is used.
    std::ofstream(cache / "english_anna.wav") << "RIFF....WAVE but nothing a player can read";
    voice.set_voice(QStringLiteral("anna"));
    VoiceTemplates& player = templates_of(test::unsigned_id_token("user"));
    listen(player);
    // With the file already cached, listen() has no download to wait for, so the deletion after
    // the failed playback needs a wait of its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !std::filesystem::exists(cache / "english_anna.wav"); }, 10000));
    listen(player);
    // Only the last line is compared, since the failed playback may have logged lines of its own.
    EXPECT_EQ(log_lines->last_formatted().back(), "info Voice template english_anna downloaded\n");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return player.player()->mediaStatus() == QMediaPlayer::EndOfMedia; }, 10000));
    EXPECT_TRUE(std::filesystem::exists(cache / "english_anna.wav"));
}

} // namespace
} // namespace talvero::application
