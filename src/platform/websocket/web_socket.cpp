#include "platform/websocket/web_socket.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <array>

namespace talvero::platform {

namespace {

constexpr std::size_t largest_message_bytes = 16U * 1024U * 1024U;

QByteArray accept_key_for(const QByteArray& key)
{
    const QByteArray keyed = QByteArray(key).append("258EAFA5-E914-47DA-95CA-C5AB0DC85B11");
    return QCryptographicHash::hash(keyed, QCryptographicHash::Sha1).toBase64();
}

QByteArray random_bytes(int count)
{
    QByteArray bytes(count, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    }
    return bytes;
}

std::uint8_t byte_at(const QByteArray& bytes, qsizetype index)
{
    return static_cast<std::uint8_t>(bytes[index]);
}

} // namespace

WebSocket::WebSocket(QSslConfiguration tls)
{
    socket_.setSslConfiguration(tls);
    connect(&socket_, &QSslSocket::connected, this, [this] {
        if (address_.scheme() == QStringLiteral("ws")) {
            on_transport_ready();
        }
    });
    connect(&socket_, &QSslSocket::encrypted, this, &WebSocket::on_transport_ready);
    connect(&socket_, &QSslSocket::readyRead, this, &WebSocket::on_bytes);
    connect(&socket_, &QSslSocket::errorOccurred, this, &WebSocket::on_socket_error);
    connect(&socket_, &QSslSocket::disconnected, this, &WebSocket::on_disconnected);
}

WebSocket::~WebSocket()
{
    // The socket reports its own end while it goes: nobody listens by then.
    socket_.disconnect(this);
    socket_.abort();
}

void WebSocket::open(const QUrl& address)
{
    address_ = address;
    state_ = State::connecting;
    const bool secure = address.scheme() == QStringLiteral("wss");
    const auto port = static_cast<quint16>(address.port(secure ? 443 : 80));
    if (secure) {
        socket_.connectToHostEncrypted(address.host(), port);
    } else {
        socket_.connectToHost(address.host(), port);
    }
}

void WebSocket::on_transport_ready()
{
    state_ = State::handshaking;
    key_ = random_bytes(16).toBase64();
    QByteArray target = address_.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty()) {
        target = "/";
    }
    if (address_.hasQuery()) {
        target.append('?').append(address_.query(QUrl::FullyEncoded).toUtf8());
    }
    QByteArray host = address_.host(QUrl::FullyEncoded).toUtf8();
    if (address_.port() != -1) {
        host.append(':').append(QByteArray::number(address_.port()));
    }
    QByteArray request("GET ");
    request.append(target).append(" HTTP/1.1\r\nHost: ").append(host);
    request.append("\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: ").append(key_);
    request.append("\r\nSec-WebSocket-Version: 13\r\n\r\n");
    socket_.write(request);
}

void WebSocket::on_bytes()
{
    buffer_ += socket_.readAll();
    if (state_ == State::handshaking && !read_handshake()) {
        return;
    }
    while ((state_ == State::open || state_ == State::closing) && read_frame()) { }
}

bool WebSocket::read_handshake()
{
    const qsizetype end = buffer_.indexOf("\r\n\r\n");
    if (end < 0) {
        return false;
    }
    const QList<QByteArray> lines = buffer_.left(end).split('\n');
    buffer_.remove(0, end + 4);
    const QByteArray status_line = lines.value(0).trimmed();
    if (!status_line.startsWith("HTTP/1.1 101")) {
        fail(Failure::handshake,
            QStringLiteral("The server refused the WebSocket connection: ")
                + QString::fromLatin1(status_line.mid(9)));
        return false;
    }
    QByteArray accept;
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "sec-websocket-accept") {
            accept = line.mid(colon + 1).trimmed();
        }
    }
    if (accept != accept_key_for(key_)) {
        fail(Failure::handshake, QStringLiteral("The server answered the WebSocket handshake wrongly"));
        return false;
    }
    state_ = State::open;
    emit opened();
    return true;
}

bool WebSocket::read_frame()
{
    if (buffer_.size() < 2) {
        return false;
    }
    const std::uint8_t first = byte_at(buffer_, 0);
    const std::uint8_t second = byte_at(buffer_, 1);
    std::uint64_t length = second & 0x7FU;
    qsizetype header = 2;
    if (length == 126) {
        if (buffer_.size() < 4) {
            return false;
        }
        length = (std::uint64_t{byte_at(buffer_, 2)} << 8U) | byte_at(buffer_, 3);
        header = 4;
    } else if (length == 127) {
        if (buffer_.size() < 10) {
            return false;
        }
        length = 0;
        for (qsizetype i = 2; i < 10; ++i) {
            length = (length << 8U) | byte_at(buffer_, i);
        }
        header = 10;
    }
    const bool masked = (second & 0x80U) != 0;
    if (masked || length > largest_message_bytes) {
        fail(Failure::network, QStringLiteral("The server sent a WebSocket frame that cannot be read"));
        return false;
    }
    if (static_cast<std::uint64_t>(buffer_.size() - header) < length) {
        return false;
    }
    QByteArray payload = buffer_.mid(header, static_cast<qsizetype>(length));
    buffer_.remove(0, header + static_cast<qsizetype>(length));
    handle_frame(static_cast<Opcode>(first & 0x0FU), (first & 0x80U) != 0, std::move(payload));
    return true;
}

void WebSocket::handle_frame(Opcode opcode, bool final_fragment, QByteArray payload)
{
    switch (opcode) {
    case Opcode::text:
    case Opcode::continuation:
        fragments_ += payload;
        if (final_fragment) {
            emit text_received(QString::fromUtf8(std::exchange(fragments_, {})));
        }
        break;
    case Opcode::close:
        if (payload.size() >= 2) {
            received_code_ = static_cast<std::uint16_t>((byte_at(payload, 0) << 8U) | byte_at(payload, 1));
            received_reason_ = QString::fromUtf8(payload.mid(2));
        }
        if (state_ == State::open) {
            // Answer with the same code, then wait for the server to end
            // the connection.
            send_frame(Opcode::close, payload.left(2));
        }
        state_ = State::closing;
        socket_.disconnectFromHost();
        break;
    case Opcode::ping: send_frame(Opcode::pong, payload); break;
    case Opcode::binary:
    case Opcode::pong: break;
    }
}

void WebSocket::send_text(const QString& message)
{
    send_frame(Opcode::text, message.toUtf8());
}

void WebSocket::close(std::uint16_t code, const QString& reason)
{
    if (state_ != State::open) {
        return;
    }
    QByteArray payload;
    payload.append(static_cast<char>(code >> 8U));
    payload.append(static_cast<char>(code & 0xFFU));
    payload.append(reason.toUtf8());
    send_frame(Opcode::close, payload);
    state_ = State::closing;
}

void WebSocket::abort()
{
    socket_.abort();
    finish(std::nullopt, {});
}

void WebSocket::send_frame(Opcode opcode, const QByteArray& payload)
{
    QByteArray frame;
    frame.append(static_cast<char>(0x80U | static_cast<std::uint8_t>(opcode)));
    const auto length = static_cast<std::uint64_t>(payload.size());
    if (length < 126) {
        frame.append(static_cast<char>(0x80U | length));
    } else if (length <= 0xFFFF) {
        frame.append(static_cast<char>(0x80U | 126U));
        frame.append(static_cast<char>(length >> 8U));
        frame.append(static_cast<char>(length & 0xFFU));
    } else {
        frame.append(static_cast<char>(0x80U | 127U));
        for (int shift = 56; shift >= 0; shift -= 8) {
            frame.append(static_cast<char>((length >> static_cast<unsigned>(shift)) & 0xFFU));
        }
    }
    // Clients mask every frame (RFC 6455, 5.3).
    const QByteArray mask = random_bytes(4);
    frame.append(mask);
    for (qsizetype i = 0; i < payload.size(); ++i) {
        frame.append(static_cast<char>(payload[i] ^ mask[i % 4]));
    }
    socket_.write(frame);
}

void WebSocket::on_socket_error(QAbstractSocket::SocketError error)
{
    if (state_ == State::open || state_ == State::closing) {
        return; // the end arrives as disconnected()
    }
    fail(error == QAbstractSocket::ConnectionRefusedError ? Failure::refused : Failure::network,
        socket_.errorString());
}

void WebSocket::on_disconnected()
{
    if (state_ == State::open || state_ == State::closing) {
        finish(received_code_, received_reason_);
    }
}

void WebSocket::finish(std::optional<std::uint16_t> code, const QString& reason)
{
    if (state_ == State::closed) {
        return;
    }
    state_ = State::closed;
    emit closed(code, reason);
}

void WebSocket::fail(Failure failure, const QString& text)
{
    if (state_ == State::closed) {
        return;
    }
    state_ = State::closed;
    socket_.abort();
    emit failed(failure, text);
}

} // namespace talvero::platform
