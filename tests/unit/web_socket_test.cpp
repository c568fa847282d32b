#include "platform/websocket/web_socket.h"

#include "raw_web_socket_server.h"

#include <QCryptographicHash>
#include <QTcpServer>
#include <QTcpSocket>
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
    std::string text;

    friend void PrintTo(const HandshakeCase& c, std::ostream* out) { *out << c.name; }
};

class WebSocketFailedHandshake : public testing::TestWithParam<HandshakeCase> { };

const std::string long_refusal = "HTTP/1.1 403 " + std::string(10000, 'x') + "\x01";
const std::string not_an_upgrade = "The server's answer to the WebSocket handshake is not an upgrade";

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
            "The server answered the WebSocket handshake with a wrong key"},
        HandshakeCase{"long_refusal", test::answering(long_refusal.c_str()),
            "The server refused the WebSocket connection: 403 " + std::string(76, 'x') + "..."},
        HandshakeCase{
            "no_upgrade_header", test::with_upgrade_headers("Connection: Upgrade\r\n"), not_an_upgrade},
        HandshakeCase{"upgrade_to_another_protocol",
            test::with_upgrade_headers("Upgrade: h2c\r\nConnection: Upgrade\r\n"), not_an_upgrade},
        HandshakeCase{
            "no_connection_header", test::with_upgrade_headers("Upgrade: websocket\r\n"), not_an_upgrade},
        HandshakeCase{"connection_kept_alive",
            test::with_upgrade_headers("Upgrade: websocket\r\nConnection: keep-alive\r\n"), not_an_upgrade}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(WebSocket, UpgradeHeadersAreTokensInAnyCase)
{
    const test::RawWebSocketServer server(
        test::with_upgrade_headers("upgrade: WebSocket\r\nconnection: keep-alive, Upgrade\r\n"));
    WebSocket socket(QSslConfiguration::defaultConfiguration());
    const Events events(socket);
    socket.open(server.address());
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.ended(); }, wait_ms));
    EXPECT_TRUE(events.opened) << events.reason.toStdString();
}

// Text split inside a character, a byte-order mark and a character beyond the
// basic plane are all valid UTF-8 and arrive unchanged.
TEST(WebSocket, ValidTextArrivesExactly)
{
    const test::RawWebSocketServer server(
        test::sending(test::text_frame("\xef\xbb\xbf\xc3\xa9\xf0\x9f\x8e\xa4")
            + test::server_frame(0x01, "\xe2\x82") + test::server_frame(0x80, "\xac")));
    WebSocket socket(QSslConfiguration::defaultConfiguration());
    const Events events(socket);
    socket.open(server.address());
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.ended(); }, wait_ms));
    EXPECT_FALSE(events.failure.has_value()) << events.reason.toStdString();
    EXPECT_EQ(events.messages,
        (std::vector<QString>{QChar(0xFEFF) + QString::fromUtf8("\xc3\xa9\xf0\x9f\x8e\xa4"),
            QString::fromUtf8("\xe2\x82\xac")}));
}

struct BrokenTextCase {
    const char* name;
    QByteArray frames;
    friend void PrintTo(const BrokenTextCase& broken, std::ostream* out) { *out << broken.name; }
};

class WebSocketBrokenText : public testing::TestWithParam<BrokenTextCase> { };

TEST_P(WebSocketBrokenText, FailsTheConnection)
{
    const test::RawWebSocketServer server(test::sending(GetParam().frames));
    WebSocket socket(QSslConfiguration::defaultConfiguration());
    const Events events(socket);
    socket.open(server.address());
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.ended(); }, wait_ms));
    EXPECT_TRUE(events.opened);
    EXPECT_TRUE(events.messages.empty());
    EXPECT_EQ(events.failure, WebSocket::Failure::other);
    EXPECT_EQ(events.reason.toStdString(), "The server sent WebSocket text that is not valid UTF-8");
}

INSTANTIATE_TEST_SUITE_P(Texts, WebSocketBrokenText,
    testing::Values(BrokenTextCase{"stray_byte", test::text_frame("ok \xff")},
        BrokenTextCase{"broken_sequence", test::text_frame("\xc3(")},
        BrokenTextCase{"surrogate", test::text_frame("\xed\xa0\x80")},
        BrokenTextCase{"overlong", test::text_frame("\xc0\xaf")},
        BrokenTextCase{"beyond_unicode", test::text_frame("\xf4\x90\x80\x80")},
        BrokenTextCase{
            "cut_off_at_the_end", test::server_frame(0x01, "\xe2") + test::server_frame(0x80, "\x82")},
        BrokenTextCase{"close_reason", test::server_frame(0x88, QByteArray("\x03\xe8\xff", 3))}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// A server that sends a flood of pings, then "done", while it reads nothing,
// until start_reading(): then it counts the pongs before the client's first
// text message.
class PingFlooder {
public:
    static constexpr int pings = 100000;

    PingFlooder()
    {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            peer_.reset(server_.nextPendingConnection());
            // Reading stops once a little is buffered, so the kernel's
            // buffers fill and the client's pongs pile up on its side.
            peer_->setReadBufferSize(1024);
            QObject::connect(peer_.get(), &QTcpSocket::readyRead, [this] { on_bytes(); });
        });
    }

    [[nodiscard]] QUrl address() const { return address_on(server_.serverPort()); }

    void start_reading()
    {
        reading_ = true;
        peer_->setReadBufferSize(0);
        on_bytes();
    }

    int pongs = 0;
    bool text_seen = false;

private:
    void on_bytes()
    {
        if (!answered_) {
            request_ += peer_->readAll();
            if (request_.contains("\r\n\r\n")) {
                answer();
            }
            return;
        }
        if (!reading_) {
            return;
        }
        received_ += peer_->readAll();
        // Client frames: two header bytes (short lengths only), a mask, the payload.
        while (!text_seen && received_.size() >= 6) {
            const auto length = static_cast<qsizetype>(static_cast<std::uint8_t>(received_[1]) & 0x7FU);
            if (received_.size() < 6 + length) {
                break;
            }
            const auto opcode = static_cast<std::uint8_t>(received_[0]) & 0x0FU;
            pongs += opcode == 0xA ? 1 : 0;
            text_seen = opcode == 0x1;
            received_.remove(0, 6 + length);
        }
    }

    void answer()
    {
        answered_ = true;
        QByteArray key;
        for (const QByteArray& line : request_.split('\n')) {
            if (line.toLower().startsWith("sec-websocket-key:")) {
                key = line.mid(18).trimmed();
            }
        }
        const QByteArray keyed = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
        const QByteArray accept = QCryptographicHash::hash(keyed, QCryptographicHash::Sha1).toBase64();
        QByteArray flood = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Accept: "
            + accept + "\r\n\r\n";
        const QByteArray ping = test::server_frame(0x89, QByteArray(125, 'p'));
        for (int i = 0; i < pings; ++i) {
            flood += ping;
        }
        peer_->write(flood + test::text_frame("done"));
    }

    QTcpServer server_;
    std::unique_ptr<QTcpSocket> peer_;
    QByteArray request_;
    QByteArray received_;
    bool answered_ = false;
    bool reading_ = false;
};

// A server that pings without reading cannot make the client buffer its
// pongs without end: some go unanswered, and the connection goes on.
TEST(WebSocket, PongsOfAServerThatDoesNotReadAreBounded)
{
    PingFlooder server;
    WebSocket socket(QSslConfiguration::defaultConfiguration());
    const Events events(socket);
    socket.open(server.address());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.messages.empty() || events.ended(); }, 60000));
    ASSERT_EQ(events.messages, std::vector<QString>{QStringLiteral("done")});

    socket.send_text(QStringLiteral("after"));
    server.start_reading();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.text_seen || events.ended(); }, 60000));
    EXPECT_TRUE(server.text_seen);
    EXPECT_GT(server.pongs, 0);
    EXPECT_LT(server.pongs, PingFlooder::pings);
}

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
    EchoServer server(64 * 1024);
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
