#pragma once

#include "platform/tasks/notification.h"
#include "platform/websocket/web_socket.h"

#include <QCoroTask>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

namespace talvero {

// One signalling connection to the conversion service: opened, one text
// message sent or received at a time, closed with the normal closing
// handshake. Lives on the session's thread; its coroutines let that thread's
// event loop run while they wait.
//
// Failures: WebSocketClosedError (closed with an error code, or without a
// close frame: 1006), ConnectionRefusedError, InvalidAddressError,
// TimeoutError, and std::runtime_error with the connection's own text for
// anything else (a normal close before the awaited message among them).
class SignallingChannel final : public QObject {
public:
    struct Timeouts {
        std::chrono::milliseconds open{std::chrono::seconds(10)};
        std::chrono::milliseconds receive{std::chrono::seconds(20)};
        std::chrono::milliseconds close{std::chrono::seconds(5)};
    };

    explicit SignallingChannel(const QSslConfiguration& tls, Timeouts timeouts);
    explicit SignallingChannel(const QSslConfiguration& tls);

    // Throws InvalidAddressError at once for an address that cannot work.
    QCoro::Task<> open(const QUrl& address);
    void send(const QString& message);
    QCoro::Task<QString> receive();
    // The normal closing handshake; returns once the connection is closed or
    // the close time-out has passed. Never fails.
    QCoro::Task<> close();
    // Drops the connection at once; a waiting receive() fails.
    void abort();

private:
    enum class Phase { idle, opening, open, closed };

    QCoro::Task<> wait_until_open();
    [[noreturn]] void throw_closed() const;

    // Declared first so that it outlives the socket, whose end may still
    // notify while the channel goes.
    platform::Notification changed_;
    platform::WebSocket socket_;
    Timeouts timeouts_;
    Phase phase_ = Phase::idle;
    std::deque<QString> received_;
    std::optional<platform::WebSocket::Failure> failure_;
    QString failure_text_;
    std::optional<std::uint16_t> close_code_;
    QString close_reason_;
};

} // namespace talvero
