#pragma once

#include "audio/block_filler.h"
#include "client/session_host.h"
#include "common/json.h"
#include "platform/http/session.h"
#include "platform/tasks/session_loop.h"
#include "platform/threads/warm_up_thread.h"
#include "platform/webrtc/dtls_warm_up.h"
#include "platform/webrtc/ice_servers.h"

#include <QSslConfiguration>

#include <QCoroTask>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace talvero {

namespace audio {
class WebRTCAudioFrontend;
}

class ConversionSession;

// The streaming client: one per program run, reused for every conversion.
// The GUI thread writes the voice settings and the id token, asks for the
// service settings and stops sessions; the conversion worker thread runs
// each session in process().
// Final, and never deleted through its base, whose destructor is protected.
class WebRTCCLient final : private SessionHost { // NOLINT(cppcoreguidelines-virtual-class-destructor)
public:
    using Callback = std::function<void()>;
    using ErrorCallback = std::function<void(const std::string& text)>;

    // `ice_servers`: those of the build unless a test names others; the
    // same for the time-outs.
    WebRTCCLient(audio::WebRTCAudioFrontend& frontend, std::string address,
        webrtc::IceServers ice_servers = webrtc::ice_servers_from_build_settings(),
        SessionTimeouts timeouts = {});
    ~WebRTCCLient();
    WebRTCCLient(const WebRTCCLient&) = delete;
    WebRTCCLient& operator=(const WebRTCCLient&) = delete;
    WebRTCCLient(WebRTCCLient&&) = delete;
    WebRTCCLient& operator=(WebRTCCLient&&) = delete;

    [[nodiscard]] std::optional<std::string> conversion_type() const;
    void set_conversion_type(std::optional<std::string> value);
    [[nodiscard]] std::optional<std::string> language() const override;
    void set_language(std::optional<std::string> value);
    [[nodiscard]] std::optional<std::string> gender() const override;
    void set_gender(std::optional<std::string> value);
    [[nodiscard]] std::optional<std::string> token() const override;
    void set_token(std::optional<std::string> value);
    [[nodiscard]] std::optional<std::string> voice() const override;
    void set_voice(std::optional<std::string> value);

    void set_finished_callback(Callback finished_callback);
    void set_warmup_callback(Callback warmedup_callback);
    void set_error_callback(ErrorCallback error_callback);

    // True when warmed up; throws std::runtime_error("Connection failed")
    // when the peer connection failed.
    [[nodiscard]] bool is_warmed_up() const override;
    [[nodiscard]] State engine_state() const noexcept { return engine_state_.load(); }

    // The service settings record: {"convert_whisper": reply} with both
    // sample rates forced to 48000. Blocks for the request; its failures
    // reach the caller.
    [[nodiscard]] Json voice_conversion_settings();
    // Ends a settings request under way and refuses later ones: the program
    // closes.
    void abandon_requests() noexcept { session_http_.abandon(); }

    // Runs one session on the calling thread (the conversion worker) until
    // stop() or close(); a failure before the session runs reaches the caller.
    void process();
    // End the running session from the GUI thread: the front end's streams
    // are stopped (closed as well by close()), the peer connection closed and
    // the session's loop stopped. A peer connection that fails to close, or
    // does not close within 10 s, is reported to the error output or the
    // log; the session ends all the same.
    void stop();
    void close();
    void async_stop_stream();

    // Announces the next process(): a stop that arrives before that
    // session's loop runs still ends the session. A stop with no session
    // announced only acts on the front end.
    void expect_session();

    // Makes the process's DTLS certificate on a thread of its own, so that
    // the first session does not wait for it; start-up calls it once the
    // first frame is shown. Without it the first session makes it. Once.
    void warm_up_dtls();
    // Loads the microphone capture's libraries and the peer connection's
    // plug-ins on a thread of its own, so that the first session does not
    // wait for them; the backend calls it once the main page is shown. Once.
    void warm_up_first_session();

    [[nodiscard]] std::optional<int> in_samplerate() const;
    [[nodiscard]] std::optional<int> out_samplerate() const;
    [[nodiscard]] std::optional<int> out_blocksize() const;

private:
    // The session's side, on the worker thread.
    void set_engine_state(State state) noexcept override { engine_state_.store(state); }
    void finished() const override;
    void warmed_up() const override;
    void take_pending_blocks(std::span<const std::int16_t> samples, std::size_t block_frames,
        const audio::BlockFiller::NextBlock& next_block) override;

    template <class Field> [[nodiscard]] Field copy_locked(const Field& field) const;
    void write_locked(std::optional<std::string>& field, std::optional<std::string> value);
    QCoro::Task<> run_session(ConversionSession& session);
    void exit_function(const std::exception_ptr& failure) const;
    void end_session(void (audio::WebRTCAudioFrontend::*end_streams)());

    audio::WebRTCAudioFrontend& frontend_;
    std::string network_address_;
    webrtc::IceServers ice_servers_;
    // Made for the first session: any TLS set-up, even an empty one, loads
    // the TLS back-end and its libraries, which start-up need not wait for.
    std::once_flag ssl_context_made_;
    std::optional<QSslConfiguration> ssl_context_;
    SessionTimeouts timeouts_;
    std::optional<webrtc::DtlsCertificateWarmUp> dtls_warm_up_; // the first session's certificate
    std::optional<platform::WarmUpThread> session_warm_up_; // the first session's libraries
    http::Session session_http_;
    platform::SessionLoop loop_;

    mutable std::mutex fields_mutex_; // the five forwarded texts and the callbacks
    std::optional<std::string> conversion_type_;
    std::optional<std::string> token_;
    std::optional<std::string> gender_;
    std::optional<std::string> language_;
    std::optional<std::string> voice_;
    Callback finished_callback_;
    Callback warmedup_callback_;
    ErrorCallback error_callback_;

    std::atomic<State> engine_state_{State::PENDING};

    mutable std::mutex session_mutex_; // the device values
    std::optional<int> in_samplerate_;
    std::optional<int> out_samplerate_;
    std::optional<int> out_blocksize_;
    audio::BlockFiller cur_out_buffer_;

    std::unique_ptr<ConversionSession> session_; // the current or last session (worker thread)
};

} // namespace talvero
