/*
 * Tests the account side of the backend: sign-in, sign-up, e-mail verification, password reset,
 * sign-out, deletion and token refresh, then the signals and stored values of single settings. The
 * tests call the backend as a page would, let it settle, and compare the recorded signals, mostly
 * with their exact order. They then check the state behind the signals: the client's token against
 * the hub's, the refresh timer, and QSettings. Two derived fixtures repeat the sign-in against a
 * service that cannot be reached or that refuses its requests.
 */
#include "application/talvero_application.h"
#include "backend_support/backend_fixture.h"

#include "common/json.h"
#include "platform/http/session.h"
#include "process_resources.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace talvero::test {
namespace {

using namespace std::chrono_literals;
using Events = std::vector<std::string>;

// The "email_verified" claims that the service stand-in received with the
// settings requests of an address.
Json settings_request_claims(const std::string& address)
{
    http::Session session;
    http::RequestOptions options;
    options.params = {{"email", address}};
    const http::Response reply
        = session.get("https://" + std::string(build::service_host) + "/test/settings_claims", options);
    return parse_json(reply.body);
}

// Closing without a sign-in must not write the backend's unloaded choices over the stored ones.
// The two stored values have to survive, and the conversion type, which was not stored, has to
// stay absent.
TEST_F(Backend, BeforeTheFirstSignInNothingRunsAndClosingKeepsTheSavedChoices)
{
    QSettings().setValue(QStringLiteral("settings/language"), QStringLiteral("multi_language"));
    QSettings().setValue(QStringLiteral("settings/voice"), QStringLiteral("elena"));
    EXPECT_EQ(backend->username(), QString());
    EXPECT_EQ(backend->version(), QStringLiteral("0.1.0.0"));
    EXPECT_FALSE(backend->conversion().conversion_running());
    EXPECT_FALSE(backend->accounts().token_refresher().isActive());
    backend->close();
    EXPECT_EQ(
        QSettings().value(QStringLiteral("settings/language")).toString(), QStringLiteral("multi_language"));
    EXPECT_EQ(QSettings().value(QStringLiteral("settings/voice")).toString(), QStringLiteral("elena"));
    EXPECT_FALSE(QSettings().contains(QStringLiteral("settings/conversion_type")));
}

// Stores a language and a voice but no gender. The language change first selects dmitri and with
// him "male"; the stored voice elena then replaces him and brings "female". That is why gender and
// voice each appear twice, and why the answer to the page comes last, when the client is fully
// set.
TEST_F(Backend, SignInLoadsTheSavedChoicesInTheChainsOrderThenAnswersTrue)
{
    QSettings().setValue(QStringLiteral("settings/language"), QStringLiteral("multi_language"));
    QSettings().setValue(QStringLiteral("settings/voice"), QStringLiteral("elena"));
    verified_account(email);
    backend->check_login(QString::fromStdString(email), QString::fromUtf8(account_password));
    settle();
    EXPECT_EQ(events->only({"signalConversionTypeChanged", "signalLanguageChanged", "signalVoiceListChanged",
                  "signalVoiceChanged", "signalGenderChanged", "signalUsernameChanged", "signalLogin"}),
        // A page receives each signal after the backend's own receivers of it
        // have run: the language reaches it after the voice list, the voice
        // and the gender that the language change set.
        (Events{"signalConversionTypeChanged(convert_whisper)", "signalGenderChanged(male)",
            "signalVoiceChanged(dmitri)", "signalVoiceListChanged([dmitri,elena])",
            "signalLanguageChanged(multi_language)", "signalGenderChanged(female)",
            "signalVoiceChanged(elena)", "signalUsernameChanged(" + email + ")", "signalLogin(true)"}));
    const auto devices = events->only({"signalDeviceNameInUpdated", "signalDeviceNameOutUpdated"});
    // The indexing below needs exactly two entries, so a different count has to end the test here.
    ASSERT_EQ(devices.size(), 2U);
    // The host's default devices are marked with "*".
    EXPECT_TRUE(devices[0].starts_with("signalDeviceNameInUpdated(* ")) << devices[0];
    EXPECT_TRUE(devices[1].starts_with("signalDeviceNameOutUpdated(* ")) << devices[1];

    QtClient& client = backend->client();
    EXPECT_EQ(client.conversion_type(), "convert_whisper");
    EXPECT_EQ(client.language(), "multi_language");
    EXPECT_EQ(client.voice(), "elena");
    EXPECT_EQ(client.gender(), "female");
    // The conversions authenticate with the client's token, so it has to equal the one the hub
    // holds after the sign-in.
    EXPECT_EQ(client.token(), backend->authhub().token());
    EXPECT_TRUE(backend->voice_settings_changed());
    EXPECT_TRUE(backend->accounts().token_refresher().isActive());
    // The timer counts in milliseconds and fires refresh_lead before the token's 3600 seconds are
    // over, so that the old token is still valid when the new one is requested.
    EXPECT_EQ(backend->accounts().token_refresher().interval(),
        std::chrono::milliseconds(3600s - application::AccountFlows::refresh_lead).count());
    EXPECT_EQ(backend->username(), QString::fromStdString(email));
}

// The account exists and is verified, so the password is the only reason for the refusal. The text
// has to be emitted before signalLogin(false), and no refresh timer may run for a sign-in that
// failed.
TEST_F(Backend, ARefusedPasswordShowsTheHubsTextBeforeTheAnswer)
{
    verified_account(email);
    backend->check_login(QString::fromStdString(email), QString::fromUtf8(other_password));
    settle();
    const Events answer = events->only({"signalLoginError", "signalLogin"});
    ASSERT_EQ(answer.size(), 2U);
    EXPECT_TRUE(answer[0].starts_with("signalLoginError(<p align=\"center\">")) << answer[0];
    EXPECT_EQ(answer[1], "signalLogin(false)");
    EXPECT_FALSE(backend->accounts().token_refresher().isActive());
}

// The first sign-in uses an address that has no account and is refused. Checking the libraries
// after it shows that the attempt alone does not load them; the successful sign-in that follows
// does.
TEST_F(Backend, OnlyASignInThatLeadsToTheMainPageLoadsTheFirstSessionsLibraries)
{
    backend->check_login(
        QString::fromStdString(address_of_this_test("stranger")), QString::fromUtf8(account_password));
    settle();
    ASSERT_EQ(events->only({"signalLogin"}), (Events{"signalLogin(false)"}));
    EXPECT_FALSE(maps_file("libavdevice.so"));
    EXPECT_FALSE(maps_file("libgstwebrtc.so"));
    // Drops the refused answer, so that the events of the second sign-in stand alone.
    events->clear();
    sign_in();
    // Loaded ahead of the first Start, on a thread of their own.
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            return maps_file("libavdevice.so") && maps_file("libavfilter.so") && maps_file("libgstwebrtc.so");
        },
        20000));
    EXPECT_FALSE(backend->conversion().conversion_running());
}

// Here the answer comes before the text, the reverse of a refused sign-in. Comparing with all()
// also shows that no other signal was emitted.
TEST_F(Backend, SignUpWithADifferingConfirmationAnswersFalseThenShowsWhy)
{
    backend->check_sign_up(QString::fromStdString(email), QString::fromUtf8(account_password),
        QString::fromUtf8(other_password));
    settle();
    EXPECT_EQ(events->all(),
        (Events{
            "signalSignUp(false)", "signalSignUpError(" + paragraph("Password confirmation error") + ")"}));
    EXPECT_FALSE(backend->authhub().logged());
}

// Follows a new account from sign-up to its verified address. Signing up already gives the client
// a token and starts the refresher, because the page may poll for a long time before the user
// opens the link.
TEST_F(Backend, SignUpThenTheVerificationPollSetsUpOnceTheAddressIsVerified)
{
    const QString password = QString::fromUtf8(account_password);
    backend->check_sign_up(QString::fromStdString(email), password, password);
    settle();
    EXPECT_EQ(events->all(), (Events{"signalSignUp(true)"}));
    EXPECT_EQ(backend->client().token(), backend->authhub().token());
    EXPECT_TRUE(backend->accounts().token_refresher().isActive()) << "the poll's token is kept fresh";

    // Two polls before the link is followed: each answers false and, as the missing
    // signalLanguageChanged shows, neither begins the set-up.
    backend->check_email_verified();
    settle();
    backend->check_email_verified();
    settle();
    EXPECT_EQ(events->only({"signalEMailVerified", "signalLanguageChanged"}),
        (Events{"signalEMailVerified(false)", "signalEMailVerified(false)"}));

    // Following the link changes the account at the emulator only. The next poll has to notice it,
    // run the set-up once and answer true after it.
    identity_emulator::verify_email(email);
    backend->check_email_verified();
    settle();
    EXPECT_EQ(events->only({"signalEMailVerified", "signalLanguageChanged"}),
        (Events{"signalEMailVerified(false)", "signalEMailVerified(false)", "signalLanguageChanged(english)",
            "signalEMailVerified(true)"}));
    // The set-up and the conversions carry a token that says so.
    EXPECT_EQ(settings_request_claims(email), Json::array({true}));
    // The hub's token was replaced to carry the verified claim, and the client must have received
    // the replacement.
    EXPECT_EQ(backend->client().token(), backend->authhub().token());
}

// The signal only says that the request was accepted; the emulator's count of codes shows that one
// reset mail was really issued.
TEST_F(Backend, AResetIsAnsweredTrue)
{
    verified_account(email);
    backend->reset_password(QString::fromStdString(email));
    settle();
    EXPECT_EQ(events->all(), (Events{"signalResetPassword(true)"}));
    EXPECT_EQ(identity_emulator::count_codes(email, "PASSWORD_RESET"), 1);
}

// Covers the round trip of the choices through QSettings. Only the voice is changed by hand;
// "english" is the language in use after a sign-in without stored choices, and sign-out saves it
// as well.
TEST_F(Backend, SignOutSavesTheChoicesThatTheNextSignInLoads)
{
    sign_in();
    backend->set_voice(QStringLiteral("ben"));
    backend->logout();
    settle();
    EXPECT_FALSE(backend->accounts().token_refresher().isActive());
    EXPECT_FALSE(backend->authhub().logged());
    EXPECT_EQ(QSettings().value(QStringLiteral("settings/voice")).toString(), QStringLiteral("ben"));
    EXPECT_EQ(QSettings().value(QStringLiteral("settings/language")).toString(), QStringLiteral("english"));

    events->clear();
    backend->check_login(QString::fromStdString(email), QString::fromUtf8(account_password));
    settle();
    // Loading the language selects its voice anna first, and the saved ben replaces her
    // afterwards. Without the saved voice the list would end with anna.
    EXPECT_EQ(events->only({"signalVoiceChanged", "signalLogin"}),
        (Events{"signalVoiceChanged(anna)", "signalVoiceChanged(ben)", "signalLogin(true)"}));
    EXPECT_TRUE(backend->accounts().token_refresher().isActive());
}

// Deletion leads back to the sign-in page, so the notice travels by that page's
// signalSocialLoginError although nothing failed. It has to come before signalDeleteAccount, and
// signalSettingsError must not appear.
TEST_F(Backend, DeletionShowsItsNoticeOnTheSignInPageBeforeItsSignal)
{
    sign_in();
    backend->delete_user();
    settle();
    EXPECT_EQ(events->only({"signalSocialLoginError", "signalDeleteAccount", "signalSettingsError"}),
        (Events{"signalSocialLoginError(" + paragraph("Your account has been deleted") + ")",
            "signalDeleteAccount()"}));
    EXPECT_FALSE(backend->authhub().logged());
    EXPECT_FALSE(backend->accounts().token_refresher().isActive());
}

// Each call is followed by settle and a check of its own, so a failure that blocked or ended the
// program would show at the call that caused it.
TEST_F(Backend, FailedUnguardedAccountCallsAnswerAndLeaveTheProgramUsable)
{
    sign_in();
    backend->delete_user();
    settle();
    events->clear();
    // The account is gone and its token refused: every call below fails at
    // the identity service.
    backend->check_email_verified();
    settle();
    EXPECT_EQ(events->all(), (Events{"signalEMailVerified(false)"}));

    // Called directly instead of waiting for the timer. The refresh must not start the timer again
    // when there is no signed-in user.
    backend->accounts().refresh_token();
    settle();
    EXPECT_FALSE(backend->accounts().token_refresher().isActive()) << "signed out: nothing to refresh";

    events->clear();
    backend->delete_user();
    settle();
    // On the deletion page, in the words of the identity error table (which
    // has none of its own for the emulator's USER_NOT_FOUND).
    EXPECT_EQ(events->all(),
        (Events{"signalDeleteAccountError(" + paragraph("The account could not be deleted: unknown error")
            + ")"}));
}

// The client's token is overwritten by hand first. Otherwise the comparison could hold without the
// refresh having passed anything on.
TEST_F(Backend, ARefreshHandsTheNewTokenToTheClient)
{
    sign_in();
    backend->client().set_token("stale");
    backend->accounts().refresh_token();
    settle();
    // Two empty tokens would compare equal as well, so the hub must be shown to hold one.
    ASSERT_TRUE(backend->authhub().token().has_value());
    EXPECT_EQ(backend->client().token(), backend->authhub().token());
    // The refresh also has to leave the timer at the full interval for the new token.
    EXPECT_EQ(backend->accounts().token_refresher().interval(),
        std::chrono::milliseconds(3600s - application::AccountFlows::refresh_lead).count());
}

// One row: the stored "hear myself" value, the change to make, and whether that change must set
// the restart flag. A plain function pointer is enough because the lambdas in the rows capture
// nothing.
struct RestartCase {
    const char* name;
    void (*change)(application::TalveroApplication&);
    bool stored_hear_myself;
    bool sets_flag;
};

// GoogleTest prints the row through this operator, so a failure names the case instead of listing
// the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const RestartCase& row)
{
    return out << row.name;
}

class RestartFlag : public Backend, public testing::WithParamInterface<RestartCase> { };

TEST_P(RestartFlag, IsSetByEveryChangeSignalWhateverItsValue)
{
    // Stored before the change runs, because the rows that read the flag depend on the value found
    // in QSettings.
    QSettings().setValue(QStringLiteral("settings/hear_myself"), GetParam().stored_hear_myself);
    // The flag has to be clear at this point, or a row that expects it set would pass without its
    // change having any effect.
    ASSERT_FALSE(backend->voice_settings_changed());
    GetParam().change(*backend);
    EXPECT_EQ(backend->voice_settings_changed(), GetParam().sets_flag);
}

// Reading "hear myself" counts as a change while it is off, and once when it is stored on.
// HearMyselfReadOnceOn shows the second part: the first read sets the flag, the flag is cleared,
// and the second read leaves it clear. Writing a device or a conversion type sets it even with an
// empty string, while volume and gender do not touch it.
INSTANTIATE_TEST_SUITE_P(Rows, RestartFlag,
    testing::Values(RestartCase{"HearMyselfReadWhileOff", [](auto& b) { static_cast<void>(b.hear_myself()); },
                        false, true},
        RestartCase{
            "HearMyselfReadWhileStoredOn", [](auto& b) { static_cast<void>(b.hear_myself()); }, true, true},
        RestartCase{"HearMyselfReadOnceOn",
            [](auto& b) {
                static_cast<void>(b.hear_myself());
                b.devices().clear_voice_settings_changed();
                static_cast<void>(b.hear_myself());
            },
            true, false},
        RestartCase{"HearMyselfWrittenOff", [](auto& b) { b.set_hear_myself(false); }, false, true},
        RestartCase{"InputDeviceWritten", [](auto& b) { b.set_device_name_in(QStringLiteral("  Anything")); },
            false, true},
        RestartCase{"OutputDeviceWritten", [](auto& b) { b.set_device_name_out(QString()); }, false, true},
        RestartCase{"ConversionTypeWritten", [](auto& b) { b.set_conversion_type(QString()); }, false, true},
        RestartCase{"VolumeMoved", [](auto& b) { b.slider_moved(0.0); }, false, false},
        RestartCase{"GenderWritten", [](auto& b) { b.set_gender(QStringLiteral("female")); }, false, false}),
    [](const auto& row) { return std::string(row.param.name); });

// Repeats each write with the same value to show that the signal is not suppressed, and shows that
// reading hear_myself or save_password emits too.
TEST_F(Backend, WritesEmitEvenWhenTheValueIsUnchangedAndReachTheFrontEnd)
{
    backend->set_username(QStringLiteral("same@example.com"));
    backend->set_username(QStringLiteral("same@example.com"));
    // A displayed name begins with two characters, "* " for the default device and two spaces for
    // another one. The front end drops them and adds the host API, which turns "
    // TalveroMicrophone" into "TalveroMicrophone, ALSA".
    backend->set_device_name_in(QString::fromUtf8("  TalveroMicrophone"));
    backend->set_device_name_in(QString::fromUtf8("  TalveroMicrophone"));
    static_cast<void>(backend->hear_myself());
    static_cast<void>(backend->hear_myself());
    static_cast<void>(backend->save_password());
    EXPECT_EQ(events->all(),
        (Events{"signalUsernameChanged(same@example.com)", "signalUsernameChanged(same@example.com)",
            "signalDeviceNameInUpdated(  TalveroMicrophone)",
            "signalDeviceNameInUpdated(  TalveroMicrophone)", "signalHearMyselfFlagChanged(false)",
            "signalHearMyselfFlagChanged(false)", "signalSavePasswordFlagChanged(false)"}));
    EXPECT_EQ(backend->audio_frontend().in_device(), "TalveroMicrophone, ALSA");
    // Both flags are written to QSettings by the setter itself, without waiting for a sign-out or
    // for close.
    backend->set_save_password(true);
    EXPECT_TRUE(QSettings().value(QStringLiteral("settings/save_password")).toBool());
    backend->set_hear_myself(true);
    EXPECT_TRUE(QSettings().value(QStringLiteral("settings/hear_myself")).toBool()) << "stored at once";
    EXPECT_TRUE(backend->audio_frontend().hear_myself());
}

// Gives the fixture a service address at which the connection fails. The identity emulator is
// still reached, so accounts can be made and signed in.
class UnreachableService : public Backend {
protected:
    UnreachableService()
        : Backend("127.0.0.1:1")
    {
    }
};

// The identity part succeeds and only the set-up of the client fails. The page therefore gets
// false, although the refresher runs and the client already holds the hub's token.
TEST_F(UnreachableService, SignInShowsTheConnectionTextOnTheSignInPageThenAnswersFalse)
{
    verified_account(email);
    backend->check_login(QString::fromStdString(email), QString::fromUtf8(account_password));
    settle();
    EXPECT_EQ(events->only({"signalInitClientError", "signalLogin"}),
        (Events{
            "signalInitClientError(" + paragraph("Connection error occurred") + ")", "signalLogin(false)"}));
    EXPECT_TRUE(backend->accounts().token_refresher().isActive());
    EXPECT_EQ(backend->client().token(), backend->authhub().token());
}

// The stand-in's test route answers every request below it with that status.
class RefusingService : public Backend {
protected:
    RefusingService()
        : Backend(std::string(build::service_host) + "/test/status/503")
    {
    }
};

// In contrast to the unreachable service, a reply does arrive here, so the text shown has to
// contain its status 503. The refused settings must not count as loaded.
TEST_F(RefusingService, SignInShowsTheRefusalOnTheSignInPageThenAnswersFalse)
{
    verified_account(email);
    backend->check_login(QString::fromStdString(email), QString::fromUtf8(account_password));
    settle();
    const Events answer = events->only({"signalInitClientError", "signalLogin"});
    ASSERT_EQ(answer.size(), 2U);
    EXPECT_TRUE(answer[0].starts_with("signalInitClientError(<p align=\"center\">")) << answer[0];
    EXPECT_NE(answer[0].find("503"), std::string::npos) << answer[0];
    EXPECT_EQ(answer[1], "signalLogin(false)");
    EXPECT_FALSE(backend->voice_settings().has_service_settings());
}

} // namespace
} // namespace talvero::test
