/*
 * Runs a SignallingChannel against servers on this machine and checks which failure each kind of
 * ending turns into. ScriptedServer uses Qt's server and answers through a script;
 * RawWebSocketServer sends frames that Qt's server would not. Most tests go through exchange(),
 * which opens the channel, sends "hello", waits for one reply and closes. The failures told apart
 * are a close with an error, a normal close that came too early, a refused connection, an invalid
 * address and a time-out.
 */
#include "client/session_error_text.h"
#include "client/signalling_channel.h"
#include "common/exceptions.h"
#include "raw_web_socket_server.h"
#include "wait_for_task.h"

#include <QCoroTask>
#include <QSslConfiguration>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace talvero {
namespace {

using namespace std::chrono_literals;

// A WebSocket server on loopback whose behaviour each test scripts: `on_message`
// runs for every text message with the server's side of the connection.
class ScriptedServer {
public:
    using Script = std::function<void(QWebSocket& peer, const QString& message)>;

    // The connection handlers keep `this`, so the object has to stay where it is. It works through
    // Qt signals on the thread that created it and therefore answers only while that thread
    // handles events.
    explicit ScriptedServer(Script on_message)
        : server_(QStringLiteral("test"), QWebSocketServer::NonSecureMode)
        , on_message_(std::move(on_message))
    {
        // Without a port argument the system picks a free one, so tests do not collide over a
        // fixed number; address() reads it back.
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QWebSocketServer::newConnection, [this] {
            QWebSocket* peer = server_.nextPendingConnection();
            peer->setParent(&server_); // the caller owns a pending connection
            QObject::connect(peer, &QWebSocket::textMessageReceived,
                [this, peer](const QString& message) { on_message_(*peer, message); });
            received_connections++;
        });
    }

    [[nodiscard]] QUrl address(const QString& query = QStringLiteral("token=abc")) const
    {
        QUrl url(QStringLiteral("ws://127.0.0.1/ws"));
        url.setPort(server_.serverPort());
        url.setQuery(query);
        return url;
    }

    int received_connections = 0;

private:
    QWebSocketServer server_;
    Script on_message_;
};

// Short enough to keep the time-out test quick: a service that accepts the connection and stays
// silent is given up after the 500 ms for receiving.
SignallingChannel::Timeouts short_timeouts()
{
    return {.open = 2s, .receive = 500ms, .close = 1s};
}

// Opens a channel, sends one message and waits for the reply.
QCoro::Task<QString> exchange(SignallingChannel& channel, QUrl address)
{
    // `address` was passed by value and lives in the coroutine's frame, but `channel` is a
    // reference and must outlive the task.
    QCoro::Task<> opening = channel.open(std::move(address));
    co_await opening;
    channel.send(QStringLiteral("hello"));
    QCoro::Task<QString> receiving = channel.receive();
    QString reply = co_await receiving;
    {
        // Reached only when a reply came. If receiving throws, the channel is left without an
        // explicit close.
        QCoro::Task<> closing = channel.close();
        co_await closing;
    }
    co_return reply;
}

TEST(SignallingChannel, ExchangesOneMessageEachWayAndClosesNormally)
{
    ScriptedServer server([](QWebSocket& peer, const QString& message) {
        peer.sendTextMessage(message + QStringLiteral(" back"));
    });
    SignallingChannel channel(QSslConfiguration::defaultConfiguration(), short_timeouts());
    // The script appends " back" to what it receives, so this reply proves both directions.
    EXPECT_EQ(test::wait_for(exchange(channel, server.address())), QStringLiteral("hello back"));
    EXPECT_EQ(server.received_connections, 1);
}

struct CloseCase {
    const char* name;
    QWebSocketProtocol::CloseCode code;
    const char* reason;

    friend void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }
};

class ClosedBeforeTheAnswer : public testing::TestWithParam<CloseCase> { };

TEST_P(ClosedBeforeTheAnswer, IsAClosedErrorWithCodeAndReason)
{
    const auto [name, code, reason] = GetParam();
    // The script refers to `code` and `reason`, which are declared before the server and so
    // outlive it.
    ScriptedServer server(
        [&](QWebSocket& peer, const QString&) { peer.close(code, QString::fromUtf8(reason)); });
    SignallingChannel channel(QSslConfiguration::defaultConfiguration(), short_timeouts());
    try {
        test::wait_for(exchange(channel, server.address()));
        // Reached only if the exchange succeeded. An exception of another type passes the handler
        // below and GoogleTest reports it as a failure.
        FAIL() << "no failure";
    } catch (const WebSocketClosedError& error) {
        // The channel reports the plain number of the close code, not Qt's enumeration.
        EXPECT_EQ(error.code(), static_cast<int>(code));
        EXPECT_EQ(error.reason(), reason);
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, ClosedBeforeTheAnswer,
    testing::Values(CloseCase{"missing_extension", QWebSocketProtocol::CloseCodeMissingExtension, ""},
        CloseCase{"unsupported_data", QWebSocketProtocol::CloseCodeDatatypeNotSupported, ""},
        CloseCase{"with_reason", QWebSocketProtocol::CloseCodeBadOperation, "Voice not available"},
        CloseCase{"policy", QWebSocketProtocol::CloseCodePolicyViolated, ""}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// Codes Qt's own server will not send, and an end without any close frame.
struct RawCloseCase {
    const char* name;
    // None: the connection ends without a close frame.
    std::optional<std::uint16_t> sent_code;
    const char* reason;
    // Equal to the sent code, or 1006 when none was sent; that number is reserved for reporting
    // and never travels in a frame.
    int reported_code;

    friend void PrintTo(const RawCloseCase& c, std::ostream* out) { *out << c.name; }
};

class SignallingChannelClosedByTheService : public testing::TestWithParam<RawCloseCase> { };

TEST_P(SignallingChannelClosedByTheService, KeepsTheCodeAndReason)
{
    const auto& [name, sent_code, reason, reported_code] = GetParam();
    const test::RawWebSocketServer server(test::closing_with(sent_code, reason));
    SignallingChannel channel(QSslConfiguration::defaultConfiguration(), short_timeouts());
    try {
        test::wait_for(exchange(channel, server.address()));
        FAIL() << "no failure";
    } catch (const WebSocketClosedError& error) {
        EXPECT_EQ(error.code(), reported_code);
        EXPECT_EQ(error.reason(), reason);
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, SignallingChannelClosedByTheService,
    testing::Values(RawCloseCase{"try_again_later", 1013, "", 1013},
        RawCloseCase{"private_with_reason", 4000, "Voice not available", 4000},
        RawCloseCase{"no_close_frame", std::nullopt, "", 1006}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// What a broken or hostile service may send in place of its answer: the
// session ends as on an abnormal closure, with no byte of it in the text.
struct BrokenServiceCase {
    const char* name;
    // Raw bytes for the connection, frame headers included, so that a case can break the protocol
    // itself.
    QByteArray frames;
    friend void PrintTo(const BrokenServiceCase& broken, std::ostream* out) { *out << broken.name; }
};

// Joins `count` complete text frames into one run of bytes. Each frame is valid on its own; what
// makes the case is their number.
QByteArray many_messages(int count)
{
    QByteArray frames;
    for (int i = 0; i < count; ++i) {
        frames += test::text_frame("{\"type\": \"unasked\"}");
    }
    return frames;
}

class BrokenService : public testing::TestWithParam<BrokenServiceCase> { };

TEST_P(BrokenService, EndsTheSessionAsAnAbnormalClosure)
{
    const test::RawWebSocketServer server(test::sending(GetParam().frames));
    SignallingChannel channel(QSslConfiguration::defaultConfiguration(), short_timeouts());
    try {
        test::wait_for(exchange(channel, server.address()));
        FAIL() << "no failure";
    } catch (const WebSocketClosedError& error) {
        EXPECT_EQ(error.code(), 1006);
        EXPECT_EQ(error.reason(), "");
        // With code 1006 and no reason the user gets the general text, so nothing the service sent
        // can reach the screen. current_exception() gives the failure only inside this handler.
        EXPECT_EQ(session_error_text(std::current_exception()), "Service or network problem");
    }
}

// The close case carries 0f a0, which is 15 * 256 + 160 = 4000, and then a broken UTF-8 sequence;
// the result must still be 1006, not 4000. The masked frame has 2 header bytes, 4 of mask and 2 of
// payload, hence the length 8. Its literal is split after \x82 because a, b, c and d are hex
// digits and would be read as part of that escape.
INSTANTIATE_TEST_SUITE_P(Frames, BrokenService,
    testing::Values(BrokenServiceCase{"text_not_utf8", test::text_frame("{\"sdp\": \"\xff\"}")},
        BrokenServiceCase{"close_reason_not_utf8", test::server_frame(0x88, QByteArray("\x0f\xa0\xc3(", 4))},
        BrokenServiceCase{"reserved_bits", test::server_frame(0xC1, "{}")},
        BrokenServiceCase{"unknown_opcode", test::server_frame(0x83, "{}")},
        BrokenServiceCase{"masked_by_the_server",
            QByteArray("\x81\x82"
                       "abcd"
                       "xy",
                8)},
        BrokenServiceCase{"continuation_without_start", test::server_frame(0x80, "{}")},
        BrokenServiceCase{"flood_of_unasked_messages", many_messages(100)}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(SignallingChannel, NormalCloseBeforeTheAnswerIsAnOtherFailure)
{
    ScriptedServer server(
        [](QWebSocket& peer, const QString&) { peer.close(QWebSocketProtocol::CloseCodeNormal); });
    SignallingChannel channel(QSslConfiguration::defaultConfiguration(), short_timeouts());
    try {
        test::wait_for(exchange(channel, server.address()));
        FAIL() << "no failure";
    } catch (const WebSocketClosedError&) {
        // This handler stands first so that a close with an error cannot be taken by the more
        // general one below.
        FAIL() << "a normal close is not a close with an error";
    } catch (const std::runtime_error& error) {
        // Only a part of the message is compared, so the rest of its wording may change.
        EXPECT_NE(std::string(error.what()).find("before answering"), std::string::npos) << error.what();
    }
}

TEST(SignallingChannel, RefusedConnection)
{
    QUrl address;
    {
        // Listens just long enough to yield a real port. At the end of the scope the server is
        // gone and nothing listens there, so the connection is refused rather than timed out.
        const ScriptedServer gone([](QWebSocket&, const QString&) {});
        address = gone.address();
    }
    SignallingChannel channel(QSslConfiguration::defaultConfiguration(), short_timeouts());
    EXPECT_THROW(test::wait_for(channel.open(address)), ConnectionRefusedError);
}

TEST(SignallingChannel, InvalidAddressesNeverShowTheirText)
{
    // A scheme that is not a WebSocket one, an address without a host, and text that is no usable
    // URL. Only the first two carry the token, so the third checks just the kind of failure.
    for (const char* text :
        {"https://127.0.0.1/ws?token=secret-token", "wss:///ws?token=secret-token", "::bad"}) {
        // A new channel for each address, so that one failed opening cannot affect the next.
        SignallingChannel channel(QSslConfiguration::defaultConfiguration(), short_timeouts());
        try {
            test::wait_for(channel.open(QUrl(QString::fromLatin1(text))));
            FAIL() << text;
        } catch (const InvalidAddressError& error) {
            EXPECT_EQ(std::string(error.what()).find("secret-token"), std::string::npos);
        }
    }
}

TEST(SignallingChannel, ServiceThatNeverAnswersTimesOut)
{
    // Takes the message and sends nothing: opening succeeds, and it is the wait for the reply that
    // runs out.
    ScriptedServer server([](QWebSocket&, const QString&) {});
    SignallingChannel channel(QSslConfiguration::defaultConfiguration(), short_timeouts());
    EXPECT_THROW(test::wait_for(exchange(channel, server.address())), TimeoutError);
}

} // namespace
} // namespace talvero
