#include "raw_web_socket_server.h"

#include <QCryptographicHash>

#include <utility>

namespace talvero::test {

RawScript closing_with(std::optional<std::uint16_t> code, const char* reason)
{
    RawScript script;
    script.close_code = code;
    script.close_reason = reason;
    return script;
}

RawScript answering(const char* status_line)
{
    RawScript script;
    script.status_line = status_line;
    return script;
}

RawScript with_wrong_accept_key()
{
    RawScript script;
    script.right_accept_key = false;
    return script;
}

RawWebSocketServer::RawWebSocketServer(RawScript script)
    : script_(std::move(script))
{
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
        peer_.reset(server_.nextPendingConnection());
        QObject::connect(peer_.get(), &QTcpSocket::readyRead, [this] { answer(); });
    });
}

QUrl RawWebSocketServer::address() const
{
    QUrl url(QStringLiteral("ws://127.0.0.1/ws?token=abc"));
    url.setPort(server_.serverPort());
    return url;
}

void RawWebSocketServer::answer()
{
    request_ += peer_->readAll();
    if (!request_.contains("\r\n\r\n")) {
        return;
    }
    QByteArray key;
    for (const QByteArray& line : request_.split('\n')) {
        if (line.toLower().startsWith("sec-websocket-key:")) {
            key = line.mid(18).trimmed();
        }
    }
    const QByteArray keyed = (script_.right_accept_key ? key : QByteArray("not the key"))
        + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    const QByteArray accept = QCryptographicHash::hash(keyed, QCryptographicHash::Sha1).toBase64();
    peer_->write(script_.status_line
        + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " + accept + "\r\n\r\n");
    if (script_.close_code) {
        const std::uint16_t code = *script_.close_code;
        QByteArray frame;
        frame.append(static_cast<char>(0x88));
        frame.append(static_cast<char>(2 + script_.close_reason.size()));
        frame.append(static_cast<char>(code >> 8U));
        frame.append(static_cast<char>(code & 0xFFU));
        frame.append(script_.close_reason);
        peer_->write(frame);
    }
    peer_->disconnectFromHost();
}

} // namespace talvero::test
