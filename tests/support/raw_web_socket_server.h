#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <optional>

namespace talvero::test {

// What RawWebSocketServer does after reading the opening request.
struct RawScript {
    QByteArray status_line = "HTTP/1.1 101 Switching Protocols";
    QByteArray upgrade_headers = "Upgrade: websocket\r\nConnection: Upgrade\r\n";
    bool right_accept_key = true;
    // Written after the answer, before the close frame.
    QByteArray frames;
    // Written after the answer: a close frame, or nothing and the connection
    // ends.
    std::optional<std::uint16_t> close_code;
    QByteArray close_reason;
};

RawScript closing_with(std::optional<std::uint16_t> code, const char* reason);
RawScript answering(const char* status_line);
RawScript with_wrong_accept_key();
RawScript with_upgrade_headers(const char* headers);
RawScript sending(QByteArray frames);

// One unmasked frame as a server sends it; `first_byte` holds the final-
// fragment flag, the reserved bits and the opcode.
QByteArray server_frame(std::uint8_t first_byte, const QByteArray& payload);
QByteArray text_frame(const QByteArray& payload);

// A TCP server on loopback that speaks just enough WebSocket to send what
// Qt's own server refuses to: any close code, a wrong accept key, a failed
// upgrade, broken frames. Serves one connection, then ends it.
class RawWebSocketServer {
public:
    explicit RawWebSocketServer(RawScript script);

    [[nodiscard]] QUrl address() const;

private:
    void answer();

    RawScript script_;
    QTcpServer server_;
    std::unique_ptr<QTcpSocket> peer_;
    QByteArray request_;
    bool answered_ = false;
};

} // namespace talvero::test
