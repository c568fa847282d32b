#include "auth/loopback_redirect_server.h"

#include "auth/oauth_errors.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace talvero::auth {

namespace {

// A browser's request line and headers fit well within this.
constexpr qsizetype max_request_bytes = 16 * 1024;
// A browser opens a few connections ahead of time; more are not a browser's.
constexpr std::size_t max_open_connections = 16;

constexpr std::string_view foreign_redirect_page = "This page does not belong to the sign-in under way.";

// Compares in a time that does not depend on where the texts differ, so that
// the state cannot be guessed byte by byte.
bool same_secret(std::string_view given, std::string_view expected)
{
    if (given.size() != expected.size()) {
        return false;
    }
    unsigned difference = 0;
    for (std::size_t i = 0; i < given.size(); ++i) {
        difference |= static_cast<unsigned>(
            static_cast<unsigned char>(given[i]) ^ static_cast<unsigned char>(expected[i]));
    }
    return difference == 0;
}

int remaining_ms(const QDeadlineTimer& deadline)
{
    return static_cast<int>(qMax<qint64>(deadline.remainingTime(), 0));
}

} // namespace

LoopbackRedirectServer::LoopbackRedirectServer(quint16 port)
{
    if (!_server.listen(QHostAddress::LocalHost, port)) {
        throw LoopbackPortError("Cannot listen on 127.0.0.1:" + std::to_string(port) + ": "
            + _server.errorString().toStdString());
    }
}

LoopbackRedirectServer::~LoopbackRedirectServer()
{
    _server.close();
}

QByteArray LoopbackRedirectServer::complete_request_target(Connection& connection)
{
    if (connection.socket->bytesAvailable() > 0 || connection.socket->waitForReadyRead(0)) {
        connection.received += connection.socket->readAll();
    }
    if (!connection.received.contains("\r\n\r\n")) {
        return {};
    }
    const QList<QByteArray> request_line
        = connection.received.left(connection.received.indexOf("\r\n")).split(' ');
    if (request_line.size() != 3 || request_line[0] != "GET" || !request_line[1].startsWith('/')) {
        return "*";
    }
    return request_line[1];
}

QUrlQuery LoopbackRedirectServer::wait_for_redirect(
    QDeadlineTimer deadline, std::string_view state, const std::atomic<bool>& cancelled)
{
    // Without an event loop on this thread, the server and its connections
    // are polled in short slices until the deadline.
    constexpr int slice_ms = 20;
    std::vector<Connection> connections;
    while (!deadline.hasExpired()) {
        if (cancelled.load()) {
            throw OAuthFlowError("The sign-in in the browser was cancelled");
        }
        if (_server.hasPendingConnections()
            || _server.waitForNewConnection(qMin(slice_ms, remaining_ms(deadline)))) {
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                // The oldest goes: a browser sends its request as soon as it
                // connects, so idle connections cannot crowd it out.
                if (connections.size() == max_open_connections) {
                    drop(connections.front().socket);
                    connections.erase(connections.begin());
                }
                connections.push_back({socket, {}});
            }
        }
        for (auto connection = connections.begin(); connection != connections.end();) {
            const QByteArray target = complete_request_target(*connection);
            const qsizetype query_start = target.indexOf('?');
            if (!target.isEmpty() && target.left(query_start) == "/") {
                QUrlQuery query(
                    QString::fromUtf8(query_start < 0 ? QByteArray() : target.mid(query_start + 1)));
                const std::string given
                    = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded).toStdString();
                if (same_secret(given, state)) {
                    _browser = connection->socket;
                    return query;
                }
            }
            const bool ended = connection->socket->state() != QAbstractSocket::ConnectedState
                && connection->socket->bytesAvailable() == 0;
            if (!target.isEmpty() || ended || connection->received.size() > max_request_bytes) {
                if (target.left(query_start) == "/") {
                    reply(*connection->socket, "400 Bad Request", std::string(foreign_redirect_page));
                } else if (!target.isEmpty()) {
                    reply(*connection->socket, "404 Not Found", "Not found");
                }
                drop(connection->socket);
                connection = connections.erase(connection);
            } else {
                ++connection;
            }
        }
    }
    throw OAuthFlowError("The sign-in in the browser was not completed in time");
}

void LoopbackRedirectServer::answer(PageKind kind, const std::string& text)
{
    if (_browser == nullptr) {
        return;
    }
    reply(*_browser, kind == PageKind::success ? "200 OK" : "400 Bad Request", text);
    _browser = nullptr;
}

void LoopbackRedirectServer::drop(QTcpSocket* socket)
{
    socket->abort();
    delete socket; // no event loop here would run a deleteLater
}

void LoopbackRedirectServer::reply(QTcpSocket& socket, const char* status_line, const std::string& text)
{
    const QByteArray page = QByteArray::fromStdString(text);
    const QByteArray head = QByteArray("HTTP/1.1 ") + status_line
        + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + QByteArray::number(page.size())
        + "\r\nConnection: close\r\n\r\n";
    constexpr int write_wait_ms = 5000;
    socket.write(head + page);
    socket.flush();
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(write_wait_ms)) { }
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState) {
        socket.waitForDisconnected(write_wait_ms);
    }
}

} // namespace talvero::auth
