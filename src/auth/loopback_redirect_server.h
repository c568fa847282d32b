#pragma once

#include <QDeadlineTimer>
#include <QTcpServer>
#include <QUrlQuery>

#include <atomic>
#include <string>
#include <string_view>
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

    // The query of the browser's request for "/" that carries `state`. A
    // request for "/" without it does not belong to this sign-in: it is
    // answered 400 and the wait goes on. Other paths are answered 404;
    // connections that stay silent (a browser may open some ahead of time) do
    // not hold up the others, and beyond a few open ones the oldest is closed. Throws OAuthFlowError when the
    // deadline passes or `cancelled` becomes true first.
    [[nodiscard]] QUrlQuery wait_for_redirect(
        QDeadlineTimer deadline, std::string_view state, const std::atomic<bool>& cancelled);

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
    static void drop(QTcpSocket* socket);

    QTcpServer _server;
    QTcpSocket* _browser = nullptr; // owned by _server
};

} // namespace talvero::auth
