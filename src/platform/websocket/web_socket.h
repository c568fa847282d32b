#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>

namespace talvero::platform {

// A WebSocket client connection (RFC 6455) over TCP ("ws") or TLS ("wss"):
// text messages both ways, pings answered, and the close code and reason
// exactly as the server sent them, any code included (Qt 6.4's own client
// rewrites registered codes such as 1013 into 1002). Lives on the thread that
// made it; its signals are emitted there.
class WebSocket final : public QObject {
    Q_OBJECT

public:
    enum class Failure {
        refused, // the host refused the TCP connection
        other, // anything else: name lookup, TLS, handshake, a broken frame,
               // text that is not UTF-8
    };

    static constexpr std::uint16_t normal_closure = 1000;
    static constexpr std::uint16_t no_status_received = 1005;
    // Larger messages, whole or in fragments, end the connection.
    static constexpr qsizetype largest_message_bytes = 1024 * 1024;

    explicit WebSocket(const QSslConfiguration& tls);
    ~WebSocket() override;
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;
    WebSocket(WebSocket&&) = delete;
    WebSocket& operator=(WebSocket&&) = delete;

    // A "ws" or "wss" address; the outcome arrives as opened() or failed().
    void open(const QUrl& address);
    // Ignored unless open.
    void send_text(const QString& message);
    // Starts the closing handshake; closed() follows once the server has
    // answered and ended the connection.
    void close(std::uint16_t code = normal_closure, const QString& reason = {});
    // Drops the connection at once; closed() follows without a code unless
    // the server's close frame had already come.
    void abort();

Q_SIGNALS:
    void opened();
    void text_received(const QString& message);
    // `code` is the one in the server's close frame (1005 when that frame
    // carried none), or no value when the connection ended without one.
    void closed(std::optional<std::uint16_t> code, const QString& reason);
    // The connection could not be opened or broke off with a protocol fault.
    void failed(talvero::platform::WebSocket::Failure failure, const QString& text);

private:
    enum class State { idle, connecting, handshaking, open, closing, closed };
    enum class Opcode : std::uint8_t {
        continuation = 0x0,
        text = 0x1,
        binary = 0x2,
        close = 0x8,
        ping = 0x9,
        pong = 0xA,
    };

    void on_transport_ready();
    void on_bytes();
    void on_socket_error(QAbstractSocket::SocketError error);
    void on_disconnected();
    bool read_handshake();
    // The bytes of the whole frame at the start of `pending` once handled;
    // 0 while it is incomplete or after a failure.
    qsizetype read_frame(QByteArrayView pending);
    void handle_frame(std::uint8_t opcode, bool final_fragment, const QByteArray& payload);
    void handle_data(std::uint8_t opcode, bool final_fragment, const QByteArray& payload);
    void handle_close(const QByteArray& payload);
    void send_frame(Opcode opcode, const QByteArray& payload);
    void finish();
    // Ends an open connection that broke the protocol (RFC 6455, 7.1.7).
    void fail_connection(std::uint16_t code, const QString& text);
    void fail(Failure failure, const QString& text);

    QSslSocket socket_;
    QUrl address_;
    QByteArray key_;
    QByteArray buffer_;
    // The message being received in fragments, and whether it is text.
    QByteArray fragments_;
    std::optional<Opcode> fragmented_opcode_;
    State state_ = State::idle;
    std::optional<std::uint16_t> received_code_;
    QString received_reason_;
};

} // namespace talvero::platform
