#pragma once

#include "client/webrtc_client.h"
#include "common/json.h"

#include <QObject>
#include <QString>

#include <optional>
#include <string>

namespace talvero {

// The streaming client behind Qt signals. The backend moves it into the
// conversion worker thread, whose start runs process(); the signals are
// emitted on that thread and reach the backend queued.
class QtClient final : public QObject {
    Q_OBJECT

public:
    QtClient(audio::WebRTCAudioFrontend& audio_frontend, std::string address,
        webrtc::IceServers ice_servers = webrtc::ice_servers_from_build_settings(),
        SessionTimeouts timeouts = {});

    [[nodiscard]] std::optional<std::string> conversion_type() const { return rpc_backend.conversion_type(); }
    void set_conversion_type(std::optional<std::string> value)
    {
        rpc_backend.set_conversion_type(std::move(value));
    }
    [[nodiscard]] std::optional<std::string> token() const { return rpc_backend.token(); }
    void set_token(std::optional<std::string> value) { rpc_backend.set_token(std::move(value)); }
    [[nodiscard]] std::optional<std::string> language() const { return rpc_backend.language(); }
    void set_language(std::optional<std::string> value) { rpc_backend.set_language(std::move(value)); }
    [[nodiscard]] std::optional<std::string> gender() const { return rpc_backend.gender(); }
    void set_gender(std::optional<std::string> value) { rpc_backend.set_gender(std::move(value)); }
    [[nodiscard]] std::optional<std::string> voice() const { return rpc_backend.voice(); }
    void set_voice(std::optional<std::string> value) { rpc_backend.set_voice(std::move(value)); }
    [[nodiscard]] std::optional<int> samplerate_in() const { return rpc_backend.in_samplerate(); }
    [[nodiscard]] std::optional<int> samplerate_out() const { return rpc_backend.out_samplerate(); }

    [[nodiscard]] Json voice_conversion_settings() { return rpc_backend.voice_conversion_settings(); }
    void warm_up_dtls() { rpc_backend.warm_up_dtls(); }
    void warm_up_first_session() { rpc_backend.warm_up_first_session(); }
    void abandon_requests() noexcept { rpc_backend.abandon_requests(); }

    // Runs one session; a failure that escapes it becomes signalClientError.
    void process();
    // End the session of the worker thread's current start, also when its
    // loop has not begun to run yet.
    void close();
    void stop();

    [[nodiscard]] State engine_state() const noexcept { return rpc_backend.engine_state(); }

Q_SIGNALS:
    void signalFinished();
    void signalWarmedUp();
    void signalClientError(const QString& text);

private:
    void expect_next_session();
    void forget_stop_without_session();

    WebRTCCLient rpc_backend;
};

} // namespace talvero
