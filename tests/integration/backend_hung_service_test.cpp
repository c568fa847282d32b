#include "application/talvero_application.h"
#include "backend_support/backend_fixture.h"
#include "stalling_relay.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace talvero::test {
namespace {

using namespace std::chrono_literals;
using Events = std::vector<std::string>;

constexpr std::uint16_t identity_port = 9099;
constexpr std::uint16_t service_port = 8443;

// The identity endpoints of the build, through a relay on another port.
auth::IdentityEndpoints through(const StallingRelay& relay)
{
    auth::IdentityEndpoints endpoints = auth::IdentityEndpoints::of_build();
    const std::string emulator = "127.0.0.1:" + std::to_string(identity_port);
    const std::string relayed = "127.0.0.1:" + std::to_string(relay.port());
    for (std::string* url : {&endpoints.relying_party, &endpoints.secure_token, &endpoints.accounts_update}) {
        // Each of the three URLs must contain the emulator's address. Otherwise find gives npos
        // and replace throws std::out_of_range.
        url->replace(url->find(emulator), emulator.size(), relayed);
    }
    return endpoints;
}

// A 10 ms timer on the GUI thread and how late its worst tick came.
class TimerLateness {
public:
    TimerLateness()
    {
        // Qt's default coarse timer may shift its ticks to save wake-ups, which would blur the
        // measurement.
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // restart gives the time since the previous tick and starts the next measurement in
            // one step. A tick 35 ms after the last one is 25 ms late; an early tick gives a
            // negative value, which max discards because worst_ starts at 0.
            const auto since_last = std::chrono::milliseconds(clock_.restart());
            worst_ = std::max(worst_, since_last - period);
            ++ticks_;
        });
        // The clock starts before the timer, so the first tick is measured like the later ones.
        clock_.start();
        timer_.start(period);
    }

    [[nodiscard]] std::chrono::milliseconds worst() const { return worst_; }
    [[nodiscard]] int ticks() const { return ticks_; }

    static constexpr std::chrono::milliseconds period{10};

private:
    QTimer timer_;
    QElapsedTimer clock_;
    std::chrono::milliseconds worst_{0};
    int ticks_ = 0;
};

// Relays in front of the identity emulator and of the conversion stand-in,
// made before the backend that goes through them.
struct Relays {
    StallingRelay identity{identity_port};
    StallingRelay service{service_port};
};

// A fixture: made and destroyed by the test framework only.
// NOLINTNEXTLINE(cppcoreguidelines-special-member-functions,cppcoreguidelines-virtual-class-destructor)
class HungService : protected Relays, public Backend {
protected:
    // Bases are built in the order they are listed, so both relays exist when their ports are read
    // here. They are destroyed after ~Backend, which has closed the backend by then.
    HungService()
        : Backend("127.0.0.1:" + std::to_string(service.port()), through(identity))
    {
    }

    // Starts a flow with `relay` stalled, keeps the request held for half a
    // second of GUI-timer ticks, then lets it through and waits for the
    // answer. Returns the timer's worst lateness while the request was held.
    // (The work after the answer, such as listing the audio devices, is
    // shown but not judged here.)
    std::chrono::milliseconds stalled_through(StallingRelay& relay, const std::function<void()>& start)
    {
        // Measuring begins before the flow starts, so a start() that blocks the GUI thread shows
        // up as a late tick too.
        const auto held_lateness = std::make_unique<TimerLateness>();
        relay.stall();
        start();
        // EXPECT rather than ASSERT, because the ASSERT macros can only be used in functions that
        // return void.
        EXPECT_TRUE(QTest::qWaitFor([&] { return relay.holds_a_request(); }, 10000));
        const int held_from = held_lateness->ticks();
        // 50 further ticks of 10 ms make the half second. They come only if the event loop keeps
        // running while the request is held.
        EXPECT_TRUE(QTest::qWaitFor([&] { return held_lateness->ticks() >= held_from + 50; }, 10000));
        // Read before the release, so that work done after the answer cannot raise the value.
        const std::chrono::milliseconds worst = held_lateness->worst();
        const TimerLateness answer_lateness;
        relay.release();
        settle();
        std::cout << "worst GUI-timer lateness: " << worst.count() << " ms while the request was held, "
                  << answer_lateness.worst().count() << " ms from its release to the answer\n";
        return worst;
    }

    // Signs up and leaves the event list empty, so that a later comparison sees only the events of
    // the flow under test.
    void signed_up()
    {
        const QString password = QString::fromUtf8(account_password);
        backend->check_sign_up(QString::fromStdString(email), password, password);
        settle();
        ASSERT_EQ(events->only({"signalSignUp"}), (Events{"signalSignUp(true)"}));
        events->clear();
    }
};

// Ten timer periods: a tick that comes 110 ms after the previous one is still accepted.
constexpr auto longest_lateness = 100ms;

enum class Before { nothing, an_account, a_sign_up, a_sign_in };
enum class Stalled { identity, service };

// One row of the table: `before` is prepared with both relays open, then `start` runs with the
// `stalled` one holding its requests. Of the events that follow, those named in `answer_signals`
// must equal `answer` in content and order.
struct HungCase {
    const char* name;
    Before before;
    Stalled stalled;
    // A plain function pointer, so the lambdas in the table must not capture anything. Whatever
    // they need comes in as an argument or from a free function such as password().
    void (*start)(application::TalveroApplication& backend, const QString& email);
    // Includes the error signals that must stay away: an event with such a name enters the
    // comparison and makes it fail.
    std::vector<const char*> answer_signals;
    Events answer;
};

// The test framework prints a row through this when it reports a parameter.
std::ostream& operator<<(std::ostream& out, const HungCase& row)
{
    return out << row.name;
}

const QString& password()
{
    // Built on the first call and kept, so the returned reference stays valid for the later calls.
    static const QString text = QString::fromUtf8(account_password);
    return text;
}

class HungFlow : public HungService, public testing::WithParamInterface<HungCase> { };

TEST_P(HungFlow, KeepsTheWindowLiveAndGivesTheRightAnswerOnceTheServiceAnswers)
{
    const HungCase& row = GetParam();
    // The preparation goes through the relays as well, so it has to finish before stalled_through
    // stalls one of them.
    switch (row.before) {
    case Before::nothing: break;
    case Before::an_account: verified_account(email); break;
    case Before::a_sign_up:
        signed_up();
        identity_emulator::verify_email(email);
        break;
    case Before::a_sign_in: sign_in(); break;
    }
    StallingRelay& relay = row.stalled == Stalled::identity ? identity : service;
    const QString address = QString::fromStdString(email);
    const auto worst = stalled_through(relay, [&] { row.start(*backend, address); });
    EXPECT_LE(worst, longest_lateness);
    // The same filter as SignalSequence::only, which takes an initializer_list and so cannot be
    // given the row's vector of names.
    std::vector<std::string> answer;
    for (const std::string& event : events->all()) {
        // "signalLogin(true)" is cut to "signalLogin". The whole name is compared, so
        // "signalLoginError" does not pass for it.
        const std::string name = event.substr(0, event.find('('));
        if (std::ranges::find(row.answer_signals, name) != row.answer_signals.end()) {
            answer.push_back(event);
        }
    }
    EXPECT_EQ(answer, row.answer);
    EXPECT_FALSE(backend->busy());
}

// SignIn and ServiceSettings make the same call but stall different relays, which covers both
// services that a sign-in talks to. VoiceTemplate has an empty answer: it passes when no
// signalSettingsError comes. The row names become part of the test names, so they must be unique
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(Flows, HungFlow,
    testing::Values(HungCase{"SignIn", Before::an_account, Stalled::identity,
                        [](auto& backend, const QString& email) { backend.check_login(email, password()); },
                        {"signalLogin", "signalLoginError"}, {"signalLogin(true)"}},
        HungCase{"ServiceSettings", Before::an_account, Stalled::service,
            [](auto& backend, const QString& email) { backend.check_login(email, password()); },
            {"signalLogin", "signalInitClientError"}, {"signalLogin(true)"}},
        HungCase{"SignUp", Before::nothing, Stalled::identity,
            [](auto& backend, const QString& email) { backend.check_sign_up(email, password(), password()); },
            {"signalSignUp", "signalSignUpError"}, {"signalSignUp(true)"}},
        HungCase{"VerificationPoll", Before::a_sign_up, Stalled::identity,
            [](auto& backend, const QString&) { backend.check_email_verified(); },
            {"signalEMailVerified", "signalInitClientError"}, {"signalEMailVerified(true)"}},
        HungCase{"PasswordReset", Before::an_account, Stalled::identity,
            [](auto& backend, const QString& email) { backend.reset_password(email); },
            {"signalResetPassword", "signalResetPasswordError"}, {"signalResetPassword(true)"}},
        HungCase{"Deletion", Before::a_sign_in, Stalled::identity,
            [](auto& backend, const QString&) { backend.delete_user(); },
            {"signalDeleteAccount", "signalDeleteAccountError"}, {"signalDeleteAccount()"}},
        HungCase{"VoiceTemplate", Before::a_sign_in, Stalled::service,
            [](auto& backend, const QString&) { backend.listen_voice_template(); }, {"signalSettingsError"},
            {}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(HungService, ATokenRefreshKeepsTheWindowLiveAndHandsTheNewTokenOn)
{
    sign_in();
    // After sign_in the two tokens could already be equal. The false value makes the comparison
    // below depend on the refresh.
    backend->client().set_token("stale");
    const auto worst = stalled_through(identity, [this] { backend->accounts().refresh_token(); });
    EXPECT_LE(worst, longest_lateness);
    EXPECT_EQ(backend->client().token(), backend->authhub().token());
    // The timer is set to fire refresh_lead before an hour is over; interval() counts in
    // milliseconds.
    EXPECT_EQ(backend->accounts().token_refresher().interval(),
        std::chrono::milliseconds(3600s - application::AccountFlows::refresh_lead).count());
}

TEST_F(HungService, AFailedRefreshIsTriedAgainLaterEachTimeUpToFiveMinutes)
{
    sign_in();
    identity.refuse();
    std::vector<std::chrono::milliseconds::rep> retries_s;
    // Calls the refresh directly instead of waiting for the timer, whose interval is read after
    // each failure. The wait doubles from 30 s to 240 s; a further doubling would give 480 s, so
    // the fifth and sixth stay at 300 s.
    for (int attempt = 0; attempt < 6; ++attempt) {
        backend->accounts().refresh_token();
        settle();
        ASSERT_TRUE(backend->accounts().token_refresher().isActive());
        retries_s.push_back(backend->accounts().token_refresher().interval() / 1000);
    }
    EXPECT_EQ(retries_s, (std::vector<std::chrono::milliseconds::rep>{30, 60, 120, 240, 300, 300}));

    // A refresh that succeeds starts the count again.
    identity.release();
    backend->accounts().refresh_token();
    settle();
    EXPECT_EQ(backend->accounts().token_refresher().interval(),
        std::chrono::milliseconds(3600s - application::AccountFlows::refresh_lead).count());
    identity.refuse();
    backend->accounts().refresh_token();
    settle();
    // Back to 30 s, not the 300 s that the sixth failure had reached.
    EXPECT_EQ(backend->accounts().token_refresher().interval(), 30000);
}

TEST_F(HungService, ASecondPressWhileAFlowRunsDoesNothing)
{
    verified_account(email);
    identity.stall();
    backend->check_login(QString::fromStdString(email), password());
    // Busy as soon as check_login returns, before the event loop runs again, so the two calls
    // below meet a running flow.
    EXPECT_TRUE(backend->busy());
    backend->check_login(QString::fromStdString(email), password());
    backend->reset_password(QString::fromStdString(email));
    identity.release();
    settle();
    EXPECT_EQ(events->only({"signalLogin", "signalResetPassword"}), (Events{"signalLogin(true)"}));
    // The ignored reset sent nothing to the emulator, which the missing signal alone would not
    // show.
    EXPECT_EQ(identity_emulator::count_codes(email, "PASSWORD_RESET"), 0);
}

TEST_F(HungService, ClosingDuringAFlowEndsItAtOnceAndDropsTheLateAnswer)
{
    verified_account(email);
    identity.stall();
    backend->check_login(QString::fromStdString(email), password());
    // Without a request on its way, closing would have nothing to interrupt.
    ASSERT_TRUE(QTest::qWaitFor([this] { return identity.holds_a_request(); }, 10000));
    QElapsedTimer closing;
    closing.start();
    // The same two calls in the same order as in ~Backend, which makes them again at the end of
    // the test. Both must therefore accept being called twice.
    backend->close();
    runner.close();
    // Well before the request's own time-out: nothing waited for the reply.
    EXPECT_LT(std::chrono::milliseconds(closing.elapsed()), http::Timeouts{}.whole_request / 2);
    identity.release();
    // Gives a late answer the chance to be delivered; without this the empty list would prove
    // little.
    QCoreApplication::processEvents();
    EXPECT_EQ(events->only({"signalLogin", "signalLoginError"}), Events{});
}

} // namespace
} // namespace talvero::test
