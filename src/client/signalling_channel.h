#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QWebSocket>

#include <QTimer>

#include <chrono>
#include <coroutine>
#include <deque>
#include <optional>

namespace talvero {

// One signalling connection to the conversion service: opened, one text
// message sent or received at a time, closed with the normal closing
// handshake. Lives on the session's thread; its coroutines let that thread's
// event loop run while they wait.
//
// Failures: WebSocketClosedError (closed with an error code, or without a
// completed closing handshake), ConnectionRefusedError, InvalidAddressError,
// TimeoutError, and std::runtime_error with the socket's own text for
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

private:
    enum class Phase { idle, opening, open, closed };

    // Suspends the awaiting coroutine until the socket reports something or
    // the time-out passes; resumes to false on time-out.
    class Change {
    public:
        Change(SignallingChannel& channel, std::chrono::milliseconds timeout)
            : channel_(channel)
            , timeout_(timeout)
        {
        }
        [[nodiscard]] bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter);
        [[nodiscard]] bool await_resume() const noexcept { return !channel_.timed_out_; }

    private:
        SignallingChannel& channel_;
        std::chrono::milliseconds timeout_;
    };

    [[noreturn]] void throw_closed() const;
    // Resumes the waiting coroutine from the event loop, never from inside a
    // socket signal, so that it may end the channel.
    void notify();
    void resume_waiter();

    QWebSocket socket_;
    QTimer timeout_timer_;
    std::coroutine_handle<> waiter_;
    bool timed_out_ = false;
    Timeouts timeouts_;
    Phase phase_ = Phase::idle;
    std::deque<QString> received_;
    std::optional<QAbstractSocket::SocketError> error_;
    QString error_text_;
};

} // namespace talvero
