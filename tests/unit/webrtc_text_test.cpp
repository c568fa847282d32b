#include "common/exceptions.h"
#include "platform/webrtc/dtls_fingerprint.h"
#include "platform/webrtc/ice_servers.h"
#include "platform/webrtc/remote_sdp.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace talvero::webrtc {
namespace {

TEST(TurnServerUrl, PercentEncodesUserAndCredentialAndAddsTheDefaultPort)
{
    EXPECT_EQ(turn_server_url({"127.0.0.1", "talvero", "stand-in:pass42"}),
        "turn://talvero:stand-in%3Apass42@127.0.0.1:3478");
    EXPECT_EQ(
        turn_server_url({"turn.example:5349", "a@b", "p/w d"}), "turn://a%40b:p%2Fw%20d@turn.example:5349");
}

TEST(StunServerUrl, TakesBothSchemeForms)
{
    EXPECT_EQ(stun_server_url("stun:127.0.0.1:3478"), "stun://127.0.0.1:3478");
    EXPECT_EQ(stun_server_url("stun://127.0.0.1:3478"), "stun://127.0.0.1:3478");
    EXPECT_THROW((void)stun_server_url("turn:127.0.0.1:3478"), InvalidValueError);
}

TEST(IceServersFromBuildSettings, FirstStunServerAndTheTurnServer)
{
    const auto servers = ice_servers_from_build_settings(IceTransportPolicy::relay_only);
    EXPECT_EQ(servers.stun_url, "stun:127.0.0.1:3478");
    ASSERT_TRUE(servers.turn.has_value());
    EXPECT_EQ(servers.turn->user, "talvero");
    EXPECT_EQ(servers.policy, IceTransportPolicy::relay_only);
}

TEST(StunIsTheTurnServer, ComparesHostAndPortWithTheTurnDefault)
{
    struct Case {
        std::optional<std::string> stun;
        std::optional<std::string> turn_host;
        bool expected;
    };
    const std::vector<Case> cases{
        {"stun:127.0.0.1:3478", "127.0.0.1", true},
        {"stun://127.0.0.1:3478", "127.0.0.1:3478", true},
        {"stun:turn.example", "turn.example:3478", true},
        {"stun:127.0.0.1:3490", "127.0.0.1", false},
        {"stun:stun.example:3478", "turn.example", false},
        {"stun:127.0.0.1:3478", std::nullopt, false},
        {std::nullopt, "127.0.0.1", false},
    };
    for (const auto& [stun, turn_host, expected] : cases) {
        IceServers servers;
        servers.stun_url = stun;
        if (turn_host) {
            servers.turn = TurnServer{*turn_host, "user", "credential"};
        }
        EXPECT_EQ(stun_is_the_turn_server(servers), expected)
            << stun.value_or("-") << " / " << turn_host.value_or("-");
    }
}

constexpr std::string_view answer_with_duplicates
    = "v=0\r\n"
      "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
      "a=candidate:1 1 udp 2122260223 127.0.0.1 50000 typ host\r\n"
      "a=candidate:2 1 UDP 1686052607 127.0.0.1 50000 typ srflx\r\n"
      "a=candidate:3 1 udp 41885439 127.0.0.1 60000 typ relay\r\n"
      "a=sendrecv\r\n"
      "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
      "a=candidate:1 1 udp 2122260223 127.0.0.1 50000 typ host\r\n";

// The candidate attributes of each media section.
std::vector<std::vector<std::string>> candidates(const GstSDPMessage& message)
{
    std::vector<std::vector<std::string>> sections;
    for (guint media = 0; media < gst_sdp_message_medias_len(&message); ++media) {
        const GstSDPMedia* section = gst_sdp_message_get_media(&message, media);
        auto& values = sections.emplace_back();
        for (guint index = 0; index < gst_sdp_media_attributes_len(section); ++index) {
            const GstSDPAttribute* attribute = gst_sdp_media_get_attribute(section, index);
            if (std::string_view(attribute->key) == "candidate") {
                values.emplace_back(attribute->value);
            }
        }
    }
    return sections;
}

TEST(RemoteSdp, DropsCandidatesThatRepeatAnAddressWithinTheirSection)
{
    const auto message = parse_remote_sdp(std::string(answer_with_duplicates));
    remove_duplicate_candidates(*message);
    EXPECT_EQ(candidates(*message),
        (std::vector<std::vector<std::string>>{
            {"1 1 udp 2122260223 127.0.0.1 50000 typ host", "3 1 udp 41885439 127.0.0.1 60000 typ relay"},
            {"1 1 udp 2122260223 127.0.0.1 50000 typ host"}}));
    EXPECT_NE(
        gst_sdp_media_get_attribute_val(gst_sdp_message_get_media(message.get(), 0), "sendrecv"), nullptr)
        << "other attributes stay";
}

TEST(RemoteSdp, ADescriptionWithoutMediaIsRefused)
{
    EXPECT_THROW((void)parse_remote_sdp("v=0\r\n"), InvalidValueError);
}

struct DirectionCase {
    const char* name;
    const char* sdp;
    bool sends;

    friend void PrintTo(const DirectionCase& c, std::ostream* out) { *out << c.name; }
};

class SendsAudio : public testing::TestWithParam<DirectionCase> { };

TEST_P(SendsAudio, FollowsTheAudioSectionsDirection)
{
    EXPECT_EQ(sends_audio(*parse_remote_sdp(GetParam().sdp)), GetParam().sends);
}

INSTANTIATE_TEST_SUITE_P(Directions, SendsAudio,
    testing::Values(DirectionCase{"SendRecv", "v=0\r\nm=audio 9 RTP 111\r\na=sendrecv\r\n", true},
        DirectionCase{"DefaultIsSendRecv", "v=0\r\nm=audio 9 RTP 111\r\n", true},
        DirectionCase{"SendOnly", "v=0\r\nm=audio 9 RTP 111\r\na=sendonly\r\n", true},
        DirectionCase{"RecvOnly", "v=0\r\nm=audio 9 RTP 111\r\na=recvonly\r\n", false},
        DirectionCase{"Inactive", "v=0\r\nm=audio 9 RTP 111\r\na=inactive\r\n", false},
        DirectionCase{"NoAudio", "v=0\r\nm=video 9 RTP 96\r\n", false},
        DirectionCase{
            "AudioAfterVideo", "v=0\r\nm=video 9 RTP 96\r\na=recvonly\r\nm=audio 9 RTP 111\r\n", true},
        DirectionCase{"SessionRecvOnly", "v=0\r\na=recvonly\r\nm=audio 9 RTP 111\r\n", false},
        DirectionCase{"SessionInactive", "v=0\r\na=inactive\r\nm=audio 9 RTP 111\r\n", false},
        DirectionCase{
            "SectionOverridesSession", "v=0\r\na=recvonly\r\nm=audio 9 RTP 111\r\na=sendonly\r\n", true}),
    [](const testing::TestParamInfo<DirectionCase>& param) { return std::string(param.param.name); });

// A self-signed certificate and its SHA-256 fingerprint (openssl x509
// -fingerprint -sha256).
constexpr std::string_view certificate = R"(-----BEGIN CERTIFICATE-----
MIIBizCCATGgAwIBAgIUGApmtPkZAv8bGLNwN2B3sD+MjkIwCgYIKoZIzj0EAwIw
GzEZMBcGA1UEAwwQZmluZ2VycHJpbnQtdGVzdDAeFw0yNzAxMDEwNzQ1MzdaFw0z
NjEyMjkwNzQ1MzdaMBsxGTAXBgNVBAMMEGZpbmdlcnByaW50LXRlc3QwWTATBgcq
hkjOPQIBBggqhkjOPQMBBwNCAASoyrUByJVx77E1+v/WAh75jbsNggzgZBcrsrcT
Li9E+T+NFZvC55xwHDCwRcj4upBCrydwRocUn2Rrw2RFlMsIo1MwUTAdBgNVHQ4E
FgQUx7JruDA1oDsrzaQdi64pdWKht6EwHwYDVR0jBBgwFoAUx7JruDA1oDsrzaQd
i64pdWKht6EwDwYDVR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNIADBFAiEA7nfL
XWMYLg7quO+hGh9ISLU6NM6WzjpUck8YYRjI8YYCIBZWxIjTJZAIqEu56DPjqUlV
F11PgNxYOX6ZT4lgrYRB
-----END CERTIFICATE-----
)";

constexpr std::string_view certificate_sha256
    = "C9:A0:E7:1D:63:64:D7:E3:04:D5:B7:DB:88:1F:46:30:2C:EA:6A:74:70:1B:C2:89:77:B0:29:0F:59:75:F2:5D";

TEST(DtlsFingerprint, ReadsTheFirstAnnouncedFingerprint)
{
    const auto fingerprint = announced_fingerprint(
        "v=0\r\nm=audio 9 RTP 111\r\na=fingerprint:sha-256 AB:CD\r\na=fingerprint:sha-1 EF\r\n");
    ASSERT_TRUE(fingerprint.has_value());
    EXPECT_EQ(fingerprint->hash, "sha-256");
    EXPECT_EQ(fingerprint->value, "AB:CD");
    EXPECT_FALSE(announced_fingerprint("v=0\r\nm=audio 9 RTP 111\r\n").has_value());
}

TEST(DtlsFingerprint, MatchesOnlyTheCertificatesOwnDigest)
{
    EXPECT_TRUE(certificate_matches(certificate, {"sha-256", std::string(certificate_sha256)}));
    EXPECT_TRUE(certificate_matches(certificate, {"SHA-256", std::string(certificate_sha256)}));
    std::string other(certificate_sha256);
    other.back() = 'E';
    EXPECT_FALSE(certificate_matches(certificate, {"sha-256", other}));
    EXPECT_FALSE(certificate_matches(certificate, {"md5", std::string(certificate_sha256)}));
    EXPECT_FALSE(certificate_matches("not a certificate", {"sha-256", std::string(certificate_sha256)}));
}

} // namespace
} // namespace talvero::webrtc
