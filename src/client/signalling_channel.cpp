#include "client/signalling_channel.h"

#include "common/exceptions.h"
#include "common/utils.h"

namespace talvero {

namespace {

constexpr std::uint16_t going_away = 1001;
constexpr int abnormal_closure = 1006;
// The service sends one message per session; more unread ones than this
// come from a broken or hostile peer, which must not fill the memory.
constexpr std::size_t largest_unread_messages = 8;

const std::shared_ptr<spdlog::logger>& log()
{
    static const auto logger = get_logger("client.webrtc");
    return logger;
}

bool normal_close(std::optional<std::uint16_t> code)
{
    return code == platform::WebSocket::normal_closure || code == going_away;
}

// The address is checked here so that its text, which carries the user's
// token, never reaches an error message.
void check_address(const QUrl& address)
{
    if (!address.isValid()) {
        throw InvalidAddressError("The signalling address is not a valid address");
    }
    if (address.scheme() != QStringLiteral("wss") && address.scheme() != QStringLiteral("ws")) {
        throw InvalidAddressError("The signalling address does not start with wss:// or ws://");
    }
    if (address.host().isEmpty()) {
        throw InvalidAddressError("The signalling address names no host");
    }
}

} // namespace

SignallingChannel::SignallingChannel(const QSslConfiguration& tls, Timeouts timeouts)
    : socket_(tls)
    , timeouts_(timeouts)
{
    connect(&socket_, &platform::WebSocket::opened, this, [this] {
        phase_ = Phase::open;
        was_opened_ = true;
        changed_.notify();
    });
    connect(&socket_, &platform::WebSocket::closed, this,
        [this](std::optional<std::uint16_t> code, const QString& reason) {
            phase_ = Phase::closed;
            close_code_ = code;
            close_reason_ = reason;
            changed_.notify();
        });
    connect(&socket_, &platform::WebSocket::text_received, this, [this](const QString& message) {
        if (received_.size() == largest_unread_messages) {
            SPDLOG_LOGGER_WARN(log(), "The conversion service sent more messages than were asked for");
            received_.clear();
            socket_.abort(); // reports closed() without a code: an abnormal closure
            return;
        }
        received_.push_back(message);
        changed_.notify();
    });
    connect(&socket_, &platform::WebSocket::failed, this,
        [this](platform::WebSocket::Failure failure, const QString& text) {
            if (phase_ == Phase::open) {
                // An open connection that breaks off ends as an abnormal
                // closure; the server's bytes stay out of the user's text.
                SPDLOG_LOGGER_WARN(log(), "The signalling connection broke off: {}", text.toStdString());
                close_code_.reset();
                close_reason_.clear();
            } else {
                failure_ = failure;
                failure_text_ = text;
            }
            phase_ = Phase::closed;
            changed_.notify();
        });
}

SignallingChannel::SignallingChannel(const QSslConfiguration& tls)
    : SignallingChannel(tls, Timeouts{})
{
}

SignallingChannel::~SignallingChannel()
{
    socket_.disconnect(this);
    socket_.abort();
}

QCoro::Task<> SignallingChannel::open(QUrl address)
{
    check_address(address);
    phase_ = Phase::opening;
    socket_.open(address);
    // Each awaited result is named first: with an await inside an if
    // condition, GCC 12 puts a hidden field before the resume pointer of
    // the coroutine frame, and the first resume jumps to garbage.
    while (phase_ == Phase::opening) {
        const bool notified = co_await changed_.wait(timeouts_.open);
        if (!notified) {
            socket_.abort();
            throw TimeoutError("The signalling connection timed out while opening");
        }
    }
    // A connection that opened and ended at once reports its end to the
    // next send or receive.
    if (!was_opened_) {
        socket_.abort();
        if (failure_ == platform::WebSocket::Failure::refused) {
            throw ConnectionRefusedError(failure_text_.toStdString());
        }
        throw std::runtime_error(failure_text_.isEmpty()
                ? std::string("The signalling connection could not be opened")
                : failure_text_.toStdString());
    }
}

void SignallingChannel::send(const QString& message)
{
    if (phase_ != Phase::open) {
        throw_closed();
    }
    socket_.send_text(message);
}

QCoro::Task<QString> SignallingChannel::receive()
{
    while (received_.empty()) {
        if (phase_ != Phase::open) {
            throw_closed();
        }
        const bool notified = co_await changed_.wait(timeouts_.receive);
        if (!notified) {
            throw TimeoutError("The conversion service did not answer in time");
        }
    }
    QString message = std::move(received_.front());
    received_.pop_front();
    co_return message;
}

QCoro::Task<> SignallingChannel::close()
{
    if (phase_ == Phase::open) {
        socket_.close(platform::WebSocket::normal_closure);
        while (phase_ != Phase::closed) {
            const bool notified = co_await changed_.wait(timeouts_.close);
            if (!notified) {
                socket_.abort();
                break;
            }
        }
    }
}

void SignallingChannel::abort()
{
    socket_.abort();
    phase_ = Phase::closed;
    changed_.notify();
}

void SignallingChannel::throw_closed() const
{
    if (failure_) {
        throw std::runtime_error(failure_text_.toStdString());
    }
    if (phase_ == Phase::closed && normal_close(close_code_)) {
        throw std::runtime_error("The conversion service closed the signalling connection (code "
            + std::to_string(*close_code_) + ") before answering");
    }
    throw WebSocketClosedError(
        close_code_ ? int{*close_code_} : abnormal_closure, close_reason_.toStdString());
}

} // namespace talvero
