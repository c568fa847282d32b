/*
 * Sends real HTTPS requests to a service on loopback port 8443, which has to be running already,
 * and checks its answers to good, missing and wrong bearer tokens. The tests build a token text,
 * wrap it in options whose callback sets the header, and send it through the fixture's session,
 * which trusts the test CA.
 */
#include "common/base64url.h"
#include "common/json.h"
#include "platform/http/session.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace talvero {
namespace {

const std::string service = "https://127.0.0.1:8443";

// A token of the identity emulator's shape: an unsigned JWT.
std::string emulator_token(const std::string& audience)
{
    return to_base64url(R"({"alg":"none","typ":"JWT"})") + '.'
        + to_base64url(R"({"aud":")" + audience + R"(","user_id":"u1","sub":"u1"})") + '.';
}

http::RequestOptions bearer(const std::string& token)
{
    http::RequestOptions options;
    // Captures the token by value: options kept in a variable outlive the temporary token they
    // were made from.
    options.auth
        = [token](http::Request& request) { request.set_header("Authorization", "Bearer " + token); };
    return options;
}

class ConversionService : public testing::Test {
protected:
    http::Session session{std::filesystem::path(TALVERO_TEST_CERTS_DIR) / "ca.pem"};
};

TEST_F(ConversionService, ServiceSettingsListLanguagesAndVoicesForAValidToken)
{
    const auto reply = session.get(service + "/service_settings", bearer(emulator_token("demo-talvero")));
    ASSERT_EQ(reply.status, 200);
    const Json settings = parse_json(reply.body);
    std::vector<std::string> languages;
    for (const auto& language : settings.at("language")) {
        languages.push_back(language.at("key"));
    }
    EXPECT_EQ(languages, (std::vector<std::string>{"english", "multi_language"}));
    // An empty list would let the loop below pass without checking a voice.
    ASSERT_FALSE(settings.at("voice").empty());
    for (const auto& voice : settings.at("voice")) {
        for (const char* key : {"language", "label", "key", "gender"}) {
            EXPECT_TRUE(voice.at(key).is_string()) << key;
        }
    }
}

TEST_F(ConversionService, RefusesTokensThatAreMissingOrForAnotherAudience)
{
    EXPECT_EQ(session.get(service + "/service_settings").status, 401);
    EXPECT_EQ(
        session.get(service + "/service_settings", bearer(emulator_token("other-project"))).status, 401);
    EXPECT_EQ(session.get(service + "/service_settings", bearer("not-a-jwt")).status, 401);
}

TEST_F(ConversionService, DownloadsTheVoiceSampleOfAKnownTemplateOnly)
{
    const auto options = bearer(emulator_token("demo-talvero"));
    const auto sample = session.get(service + "/download_file?file_name=english_anna", options);
    ASSERT_EQ(sample.status, 200);
    // A WAV file opens with RIFF, a four-byte size and WAVE, so the second mark is read at offset
    // 8.
    EXPECT_EQ(sample.body.substr(0, 4), "RIFF");
    EXPECT_EQ(sample.body.substr(8, 4), "WAVE");
    EXPECT_EQ(session.get(service + "/download_file?file_name=english_nobody", options).status, 404);
    // The name is a known one, so the 401 comes from the missing token alone.
    EXPECT_EQ(session.get(service + "/download_file?file_name=english_anna").status, 401);
}

} // namespace
} // namespace talvero
