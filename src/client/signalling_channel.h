#pragma once

#include <QCoroTask>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include "platform/tasks/notification.h"
#include "platform/websocket/web_socket.h"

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
// completed closing handshake; a close without a close frame, a frame that
// cannot be read and a flood of unasked messages count as 1006),
// ConnectionRefusedError, InvalidAddressError,
// TimeoutError, and std::runtime_error with the socket's own text for
// anything else (a normal close before the awaited message among them).
class SignallingChannel final : public QObject {
public:
    // How long the service may take to answer a message: its answer to the
    // offer comes within a second or two, and a service that does not answer
    // must not hold the session for good.
    static constexpr std::chrono::seconds answer_timeout{20};

    struct Timeouts {
        std::chrono::milliseconds open{std::chrono::seconds(10)};
        std::chrono::milliseconds receive{answer_timeout};
        std::chrono::milliseconds close{std::chrono::seconds(5)};
    };

    explicit SignallingChannel(const QSslConfiguration& tls, Timeouts timeouts);
    explicit SignallingChannel(const QSslConfiguration& tls);
    ~SignallingChannel() override;
    SignallingChannel(const SignallingChannel&) = delete;
    SignallingChannel& operator=(const SignallingChannel&) = delete;
    SignallingChannel(SignallingChannel&&) = delete;
    SignallingChannel& operator=(SignallingChannel&&) = delete;

    QCoro::Task<> open(QUrl address);
    void send(const QString& message);
    QCoro::Task<QString> receive();
    // The normal closing handshake; returns once the socket is closed or the
    // close time-out has passed. Never fails.
    QCoro::Task<> close();
    // Drops the connection at once; a waiting receive() fails.
    void abort();

private:
    enum class Phase { idle, opening, open, closed };

    [[noreturn]] void throw_closed() const;

    platform::WebSocket socket_;
    platform::Notification changed_;
    Timeouts timeouts_;
    Phase phase_ = Phase::idle;
    bool was_opened_ = false;
    std::deque<QString> received_;
    std::optional<platform::WebSocket::Failure> failure_;
    QString failure_text_;
    // As the server's close frame said; no value when none came.
    std::optional<std::uint16_t> close_code_;
    QString close_reason_;
};

} // namespace talvero
