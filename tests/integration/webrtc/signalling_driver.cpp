/*
 * Plays the client's side of one signalling session over a secure WebSocket and applies the result
 * to a PeerConnection. The settings go first, then the local description; the first text message
 * that comes back is taken as the answer. The address carries an unsigned token for a fresh user,
 * so sessions do not share an identity.
 */
#include "signalling_driver.h"

#include "common/json.h"

#include <QCoroWebSocket>
#include <QJsonDocument>
#include <QSslConfiguration>
#include <QUuid>
#include <QWebSocket>

#include <chrono>
#include <stdexcept>

namespace talvero::test {

namespace {

constexpr std::chrono::seconds socket_timeout{10};

// The token travels in a URL query, where the +, / and = of plain Base64 would have a meaning of
// their own.
QByteArray base64url(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QString close_text(const QWebSocket& socket)
{
    return QStringLiteral("signalling closed: %1 %2").arg(socket.closeCode()).arg(socket.closeReason());
}

} // namespace

QUrl SignallingDriver::address(const QString& behaviour)
{
    const auto token = token_for(QUuid::createUuid().toString(QUuid::WithoutBraces));
    // The behaviour text is appended as it is, so it has to start with its own "&".
    return QUrl(QStringLiteral("wss://127.0.0.1:8443/ws?token=") + token + behaviour);
}

QString SignallingDriver::token_for(const QString& user_id)
{
    const auto header = base64url(R"({"alg":"none","typ":"JWT"})");
    const auto claims = base64url(
        QStringLiteral(R"({"aud":"demo-talvero","user_id":"%1","sub":"%1"})").arg(user_id).toUtf8());
    // The part after the last dot, the signature, is empty, as the "none" algorithm requires.
    return QString::fromLatin1(header + '.' + claims + '.');
}

QCoro::Task<> SignallingDriver::negotiate(
    webrtc::PeerConnection& connection, const QUrl& address, const AnswerEdit& edit)
{
    QWebSocket socket;
    auto tls = QSslConfiguration::defaultConfiguration();
    // Added to the system's authorities, not put in their place; it lets the server's certificate
    // be verified without turning verification off.
    tls.addCaCertificates(QStringLiteral(TALVERO_TEST_CERTS_DIR "/ca.pem"));
    socket.setSslConfiguration(tls);
    QCoro::Task<bool> opening = qCoro(socket).open(address, socket_timeout);
    const bool opened = co_await opening;
    if (!opened) {
        throw std::runtime_error("signalling did not open: " + socket.errorString().toStdString());
    }
    const Json settings{{"settings", {{"language", "english"}, {"gender", "male"}, {"voice", nullptr}}},
        {"type", "session-settings"}};
    socket.sendTextMessage(QString::fromStdString(to_wire_json(settings)));

    // Every awaited task is named: g++ 12 can resume a destroyed frame or
    // destroy a temporary twice when a co_await expression makes one.
    QCoro::Task<webrtc::SessionDescription> creating = connection.create_offer();
    const auto offer = co_await creating;
    QCoro::Task<> setting_local = connection.set_local_description(offer);
    co_await setting_local;
    // Read back from the connection instead of reusing the offer, since the description that is
    // sent must contain the gathered candidates.
    const auto local = connection.local_description().value();
    socket.sendTextMessage(
        QString::fromStdString(to_wire_json(Json{{"sdp", local.sdp}, {"type", local.type}})));

    auto messages = qCoro(socket).textMessages(socket_timeout);
    auto message = co_await messages.begin();
    // The sequence is over without a message when the socket closes or the timeout passes.
    if (message == messages.end()) {
        throw std::runtime_error(close_text(socket).toStdString());
    }
    const Json answer = parse_json((*message).toStdString());
    std::string sdp = answer.at("sdp").get<std::string>();
    // An empty edit leaves the answer unchanged. A test can use it to forge a part of the SDP
    // before the connection sees it.
    if (edit) {
        sdp = edit(std::move(sdp));
    }
    const webrtc::SessionDescription remote{answer.at("type").get<std::string>(), std::move(sdp)};
    QCoro::Task<> setting_remote = connection.set_remote_description(remote);
    co_await setting_remote;
    // The connection needs no further signalling once the answer is applied.
    socket.close();
}

} // namespace talvero::test
