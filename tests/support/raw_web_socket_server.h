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
    bool right_accept_key = true;
    // Written after the answer: a close frame, or nothing and the connection
    // ends.
    std::optional<std::uint16_t> close_code;
    QByteArray close_reason;
};

RawScript closing_with(std::optional<std::uint16_t> code, const char* reason);
RawScript answering(const char* status_line);
RawScript with_wrong_accept_key();

// A TCP server on loopback that speaks just enough WebSocket to send what
// Qt's own server refuses to: any close code, a wrong accept key, a failed
// upgrade. Serves one connection, then ends it.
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
};

} // namespace talvero::test
