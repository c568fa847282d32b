#include "platform/websocket/web_socket.h"

#include "raw_web_socket_server.h"

#include <QTcpServer>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace talvero::platform {
namespace {

constexpr int wait_ms = 5000;

// Everything one client connection reported.
struct Events {
    explicit Events(WebSocket& socket)
    {
        QObject::connect(&socket, &WebSocket::opened, [this] { opened = true; });
        QObject::connect(&socket, &WebSocket::text_received,
            [this](const QString& message) { messages.push_back(message); });
        QObject::connect(
            &socket, &WebSocket::closed, [this](std::optional<std::uint16_t> code, const QString& why) {
                closed = true;
                close_code = code;
                reason = why;
            });
        QObject::connect(&socket, &WebSocket::failed, [this](WebSocket::Failure kind, const QString& why) {
            failure = kind;
            reason = why;
        });
    }
    [[nodiscard]] bool ended() const { return closed || failure.has_value(); }

    bool opened = false;
    std::vector<QString> messages;
    bool closed = false;
    std::optional<std::uint16_t> close_code;
    std::optional<WebSocket::Failure> failure;
    QString reason;
};

QUrl address_on(quint16 port)
{
    QUrl url(QStringLiteral("ws://127.0.0.1/ws?token=abc"));
    url.setPort(port);
    return url;
}

// Qt's own WebSocket server on loopback: answers "hello" with "hello back",
// as one message cut into frames of `frame_bytes`.
class EchoServer {
public:
    explicit EchoServer(quint64 frame_bytes)
        : server_(QStringLiteral("test"), QWebSocketServer::NonSecureMode)
    {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QWebSocketServer::newConnection, [this, frame_bytes] {
            peer_.reset(server_.nextPendingConnection());
            peer_->setOutgoingFrameSize(frame_bytes);
            QObject::connect(peer_.get(), &QWebSocket::textMessageReceived, [this](const QString& message) {
                received.push_back(message);
                peer_->sendTextMessage(message + QStringLiteral(" back"));
            });
            QObject::connect(peer_.get(), &QWebSocket::pong, [this] { pong_received = true; });
            QObject::connect(
                peer_.get(), &QWebSocket::disconnected, [this] { close_code = peer_->closeCode(); });
        });
    }

    [[nodiscard]] QUrl address() const { return address_on(server_.serverPort()); }
    void ping() const { peer_->ping("are you there"); }

    std::vector<QString> received;
    bool pong_received = false;
    std::optional<QWebSocketProtocol::CloseCode> close_code;

private:
    QWebSocketServer server_;
    std::unique_ptr<QWebSocket> peer_;
};

TEST(WebSocket, ExchangesFragmentedTextBothWaysAndClosesWithTheHandshake)
{
    EchoServer server(4);
    WebSocket socket(QSslConfiguration::defaultConfiguration());
    const Events events(socket);
    socket.open(server.address());
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.opened || events.ended(); }, wait_ms));
    ASSERT_TRUE(events.opened) << events.reason.toStdString();

    socket.send_text(QStringLiteral("hello"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.messages.empty(); }, wait_ms));
    EXPECT_EQ(server.received, std::vector<QString>{QStringLiteral("hello")});
    EXPECT_EQ(events.messages, std::vector<QString>{QStringLiteral("hello back")});

    server.ping();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.pong_received; }, wait_ms));

    socket.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.ended() && server.close_code; }, wait_ms));
    EXPECT_TRUE(events.closed);
    EXPECT_EQ(events.close_code, std::uint16_t{1000});
    EXPECT_EQ(server.close_code, QWebSocketProtocol::CloseCodeNormal);
}

struct CloseCase {
    const char* name;
    std::optional<std::uint16_t> code;
    const char* reason;

    friend void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }
};

class WebSocketClosedByTheServer : public testing::TestWithParam<CloseCase> { };

TEST_P(WebSocketClosedByTheServer, ReportsTheCodeAndReasonExactly)
{
    const auto& [name, code, reason] = GetParam();
    const test::RawWebSocketServer server(test::closing_with(code, reason));
    WebSocket socket(QSslConfiguration::defaultConfiguration());
    const Events events(socket);
    socket.open(server.address());
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.ended(); }, wait_ms));
    EXPECT_TRUE(events.opened);
    ASSERT_TRUE(events.closed) << events.reason.toStdString();
    EXPECT_EQ(events.close_code, code);
    EXPECT_EQ(events.reason.toStdString(), reason);
}

INSTANTIATE_TEST_SUITE_P(Codes, WebSocketClosedByTheServer,
    testing::Values(CloseCase{"try_again_later", 1013, ""}, CloseCase{"service_restart", 1012, "restarting"},
        CloseCase{"private_with_reason", 4000, "Voice not available: \xc3\xa9t\xc3\xa9"},
        CloseCase{"no_close_frame", std::nullopt, ""}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

struct HandshakeCase {
    const char* name;
    test::RawScript script;
    const char* text;

    friend void PrintTo(const HandshakeCase& c, std::ostream* out) { *out << c.name; }
};

class WebSocketFailedHandshake : public testing::TestWithParam<HandshakeCase> { };

TEST_P(WebSocketFailedHandshake, IsAFailureWithItsText)
{
    const auto& [name, script, text] = GetParam();
    const test::RawWebSocketServer server(script);
    WebSocket socket(QSslConfiguration::defaultConfiguration());
    const Events events(socket);
    socket.open(server.address());
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.ended(); }, wait_ms));
    EXPECT_FALSE(events.opened);
    EXPECT_EQ(events.failure, WebSocket::Failure::other);
    EXPECT_EQ(events.reason.toStdString(), text);
}

INSTANTIATE_TEST_SUITE_P(Answers, WebSocketFailedHandshake,
    testing::Values(HandshakeCase{"not_upgraded", test::answering("HTTP/1.1 403 Forbidden"),
                        "The server refused the WebSocket connection: 403 Forbidden"},
        HandshakeCase{"wrong_accept_key", test::with_wrong_accept_key(),
            "The server answered the WebSocket handshake with a wrong key"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(WebSocket, RefusedConnectionIsToldApart)
{
    QUrl address;
    {
        QTcpServer gone;
        gone.listen(QHostAddress::LocalHost);
        address = address_on(gone.serverPort());
    }
    WebSocket socket(QSslConfiguration::defaultConfiguration());
    const Events events(socket);
    socket.open(address);
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.ended(); }, wait_ms));
    EXPECT_EQ(events.failure, WebSocket::Failure::refused);
    EXPECT_FALSE(events.reason.isEmpty());
}

TEST(WebSocket, MessageOverTheSizeCapEndsTheConnection)
{
    EchoServer server(quint64{64} * 1024);
    WebSocket socket(QSslConfiguration::defaultConfiguration());
    const Events events(socket);
    socket.open(server.address());
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.opened || events.ended(); }, wait_ms));
    // The answer is a few bytes over the cap, in many frames.
    socket.send_text(QString(WebSocket::largest_message_bytes, QLatin1Char('a')));
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.ended(); }, wait_ms));
    EXPECT_TRUE(events.messages.empty());
    EXPECT_EQ(events.failure, WebSocket::Failure::other);
}

} // namespace
} // namespace talvero::platform
