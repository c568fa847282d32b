#pragma once

#include <QByteArray>
#include <QObject>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>

namespace talvero::platform {

// A WebSocket client connection (RFC 6455) over TCP or TLS: text messages
// both ways, pings answered, and the close code and reason exactly as the
// server sent them, registered codes such as 1012-1014 included (Qt 6.4's
// own client rewrites those into 1002). Lives in the thread that made it.
class WebSocket final : public QObject {
    Q_OBJECT

public:
    enum class Failure {
        refused, // the host refused the connection
        handshake, // the opening handshake was refused or malformed
        network, // anything else before or after opening
    };

    explicit WebSocket(QSslConfiguration tls);
    ~WebSocket() override;
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;
    WebSocket(WebSocket&&) = delete;
    WebSocket& operator=(WebSocket&&) = delete;

    // "ws" or "wss" address; the outcome arrives as opened() or failed().
    void open(const QUrl& address);
    void send_text(const QString& message);
    // Starts the closing handshake; closed() follows.
    void close(std::uint16_t code = 1000, const QString& reason = {});
    void abort();

    [[nodiscard]] bool is_open() const noexcept { return state_ == State::open; }

signals:
    void opened();
    void text_received(const QString& message);
    // `code` is what the server sent in its close frame, or no value when
    // the connection ended without one.
    void closed(std::optional<std::uint16_t> code, const QString& reason);
    void failed(talvero::platform::WebSocket::Failure failure, const QString& text);

private:
    enum class State { idle, connecting, handshaking, open, closing, closed };
    enum class Opcode : std::uint8_t {
        continuation = 0x0,
        text = 0x1,
        binary = 0x2,
        close = 0x8,
        ping = 0x9,
        pong = 0xA
    };

    void on_transport_ready();
    void on_bytes();
    void on_socket_error(QAbstractSocket::SocketError error);
    void on_disconnected();
    bool read_handshake();
    bool read_frame();
    void handle_frame(Opcode opcode, bool final_fragment, QByteArray payload);
    void send_frame(Opcode opcode, const QByteArray& payload);
    void finish(std::optional<std::uint16_t> code, const QString& reason);
    void fail(Failure failure, const QString& text);

    QSslSocket socket_;
    QUrl address_;
    QByteArray key_;
    QByteArray buffer_;
    QByteArray fragments_;
    State state_ = State::idle;
    std::optional<std::uint16_t> received_code_;
    QString received_reason_;
};

} // namespace talvero::platform
