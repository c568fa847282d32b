#pragma once

#include "platform/webrtc/peer_connection.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <string>

namespace talvero::test {

// Speaks the stand-in service's signalling for one session, as the
// streaming client does: session settings, the offer with every candidate,
// the one answer, which is applied. Test-only.
class SignallingDriver {
public:
    // Changes the answer before it is applied.
    using AnswerEdit = std::function<std::string(std::string)>;

    // The service's address for a new unique user; `behaviour` is appended
    // to the query ("&end_after_s=1").
    [[nodiscard]] static QUrl address(const QString& behaviour = {});

    // A token of the identity emulator's shape for the user.
    [[nodiscard]] static QString token_for(const QString& user_id);

    // Arguments are taken by reference (g++ 12 destroys by-value coroutine
    // arguments built from a temporary twice); await at once.
    // Throws std::runtime_error when the socket closes or the answer is no
    // JSON with "sdp" and "type".
    static QCoro::Task<> negotiate(
        webrtc::PeerConnection& connection, const QUrl& address, const AnswerEdit& edit = {});
};

} // namespace talvero::test
