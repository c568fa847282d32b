#include "client/signalling_channel.h"

#include "client/exceptions.h"

#include <QWebSocketProtocol>

namespace talvero {

namespace {

bool normal_close(QWebSocketProtocol::CloseCode code)
{
    return code == QWebSocketProtocol::CloseCodeNormal || code == QWebSocketProtocol::CloseCodeGoingAway;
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
    : timeouts_(timeouts)
{
    socket_.setSslConfiguration(tls);
    connect(&socket_, &QWebSocket::connected, this, [this] {
        phase_ = Phase::open;
        changed_.notify();
    });
    connect(&socket_, &QWebSocket::disconnected, this, [this] {
        phase_ = Phase::closed;
        changed_.notify();
    });
    connect(&socket_, &QWebSocket::textMessageReceived, this, [this](const QString& message) {
        received_.push_back(message);
        changed_.notify();
    });
    connect(&socket_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
        [this](QAbstractSocket::SocketError error) {
            if (!error_) {
                error_ = error;
                error_text_ = socket_.errorString();
            }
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
    while (phase_ == Phase::opening && !error_) {
        const bool changed = co_await changed_.wait(timeouts_.open);
        if (!changed) {
            socket_.abort();
            throw TimeoutError("The signalling connection timed out while opening");
        }
    }
    if (phase_ != Phase::open) {
        socket_.abort();
        const bool handshake_rejected
            = error_text_.contains(QStringLiteral("handshake"), Qt::CaseInsensitive);
        if (error_ == QAbstractSocket::ConnectionRefusedError && !handshake_rejected) {
            throw ConnectionRefusedError(error_text_.toStdString());
        }
        throw std::runtime_error(error_text_.isEmpty()
                ? std::string("The signalling connection could not be opened")
                : error_text_.toStdString());
    }
}

void SignallingChannel::send(const QString& message)
{
    if (phase_ != Phase::open) {
        throw_closed();
    }
    socket_.sendTextMessage(message);
}

QCoro::Task<QString> SignallingChannel::receive()
{
    while (received_.empty()) {
        if (phase_ != Phase::open) {
            throw_closed();
        }
        const bool changed = co_await changed_.wait(timeouts_.receive);
        if (!changed) {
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
        socket_.close(QWebSocketProtocol::CloseCodeNormal);
        while (phase_ != Phase::closed) {
            const bool changed = co_await changed_.wait(timeouts_.close);
            if (!changed) {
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
    const auto code = socket_.closeCode();
    if (phase_ == Phase::closed && normal_close(code)) {
        throw std::runtime_error("The conversion service closed the signalling connection (code "
            + std::to_string(static_cast<int>(code)) + ") before answering");
    }
    throw WebSocketClosedError(static_cast<int>(code), socket_.closeReason().toStdString());
}

} // namespace talvero
