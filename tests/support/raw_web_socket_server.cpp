/*
 * Plays the server's side of one WebSocket connection from a prepared script. The builder
 * functions start from the default script and change just what a test wants different. The
 * constructor listens on a loopback port that the system picks, and address() reports it. Once a
 * client connects, answer() gathers the request, then writes the reply, the scripted frames and an
 * optional close frame, and disconnects. All of this runs from Qt signals, so the server's thread
 * must process events.
 */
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

RawScript with_upgrade_headers(const char* headers)
{
    RawScript script;
    script.upgrade_headers = headers;
    return script;
}

RawScript sending(QByteArray frames)
{
    RawScript script;
    script.frames = std::move(frames);
    return script;
}

QByteArray server_frame(std::uint8_t first_byte, const QByteArray& payload)
{
    QByteArray frame;
    frame.append(static_cast<char>(first_byte));
    const auto length = static_cast<std::uint64_t>(payload.size());
    if (length < 126) {
        frame.append(static_cast<char>(length));
    } else {
        frame.append(static_cast<char>(127));
        // The length goes out high byte first: 70000 becomes 0, 0, 0, 0, 0, 1, 17, 112.
        for (int shift = 56; shift >= 0; shift -= 8) {
            frame.append(static_cast<char>((length >> static_cast<unsigned>(shift)) & 0xFFU));
        }
    }
    return frame + payload;
}

QByteArray text_frame(const QByteArray& payload)
{
    return server_frame(0x81, payload);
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
    // A request may arrive in several pieces, so nothing is sent before the blank line that ends
    // its headers; data after the reply is ignored.
    if (answered_ || !request_.contains("\r\n\r\n")) {
        return;
    }
    answered_ = true;
    QByteArray key;
    for (const QByteArray& line : request_.split('\n')) {
        // Header names ignore case but the key does not, so only the comparison uses lower case.
        // trimmed() also drops the carriage return that splitting at the newline leaves.
        if (line.toLower().startsWith("sec-websocket-key:")) {
            key = line.mid(18).trimmed();
        }
    }
    const QByteArray keyed = (script_.right_accept_key ? key : QByteArray("not the key"))
        + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    const QByteArray accept = QCryptographicHash::hash(keyed, QCryptographicHash::Sha1).toBase64();
    peer_->write(script_.status_line + "\r\n" + script_.upgrade_headers + "Sec-WebSocket-Accept: " + accept
        + "\r\n\r\n" + script_.frames);
    if (script_.close_code) {
        const std::uint16_t code = *script_.close_code;
        QByteArray frame;
        frame.append(static_cast<char>(0x88));
        // The length counts the two bytes of the code as well, which leaves at most 123 bytes for
        // the reason. Code 1000 is sent as 3, 232.
        frame.append(static_cast<char>(2 + script_.close_reason.size()));
        frame.append(static_cast<char>(code >> 8U));
        frame.append(static_cast<char>(code & 0xFFU));
        frame.append(script_.close_reason);
        peer_->write(frame);
    }
    // Qt writes out what is still queued before it closes the connection.
    peer_->disconnectFromHost();
}

} // namespace talvero::test
