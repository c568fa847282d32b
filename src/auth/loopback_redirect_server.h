#pragma once

#include <QDeadlineTimer>
#include <QTcpServer>
#include <QUrlQuery>

#include <string>
#include <vector>

class QTcpSocket;

namespace talvero::auth {

enum class PageKind { success, failure };

// The one-request HTTP server that receives the browser's redirect at the end
// of a sign-in. It listens on 127.0.0.1 only and works without an event loop,
// blocking its thread while it waits.
class LoopbackRedirectServer {
public:
    // Throws LoopbackPortError when the port cannot be opened.
    explicit LoopbackRedirectServer(quint16 port);
    ~LoopbackRedirectServer();
    LoopbackRedirectServer(const LoopbackRedirectServer&) = delete;
    LoopbackRedirectServer& operator=(const LoopbackRedirectServer&) = delete;
    LoopbackRedirectServer(LoopbackRedirectServer&&) = delete;
    LoopbackRedirectServer& operator=(LoopbackRedirectServer&&) = delete;

    // The query of the browser's request for "/". Requests for other paths
    // are answered 404; connections that stay silent (a browser may open
    // some ahead of time) do not hold up the others. Throws OAuthFlowError
    // when the deadline passes first.
    [[nodiscard]] QUrlQuery wait_for_redirect(QDeadlineTimer deadline);

    // Answers the redirect with a plain-text page and closes the connection.
    void answer(PageKind kind, const std::string& text);

private:
    struct Connection {
        QTcpSocket* socket; // owned by _server
        QByteArray received;
    };
    // Takes what arrived on `connection`; gives its request target once the
    // request head is complete, an empty text until then.
    [[nodiscard]] static QByteArray complete_request_target(Connection& connection);
    static void reply(QTcpSocket& socket, const char* status_line, const std::string& text);

    QTcpServer _server;
    QTcpSocket* _browser = nullptr; // owned by _server
};

} // namespace talvero::auth
