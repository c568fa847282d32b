#include "client/webrtc_client.h"

#include "audio/frontend.h"
#include "auth/token_auth.h"
#include "build_settings.h"
#include "client/conversion_session.h"
#include "client/session_error_text.h"
#include "common/exceptions.h"
#include "common/utils.h"
#include "platform/capture/ffmpeg_api.h"
#include "platform/http/status_errors.h"
#include "platform/webrtc/peer_connection_plugins.h"

#include <QSslCertificate>
#include <QString>

#include <chrono>
#include <stdexcept>
#include <utility>

namespace talvero {

namespace {

constexpr int opus_sample_rate_hz = 48000;
// How long the GUI thread waits for the session's peer connection to close.
constexpr std::chrono::seconds stop_wait_limit{10};

const std::shared_ptr<spdlog::logger>& log()
{
    static const auto logger = get_logger("client.webrtc");
    return logger;
}

// The platform's default TLS client set-up with the build's CA bundle added.
QSslConfiguration signalling_tls()
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (!build::ca_bundle.empty()) {
        tls.addCaCertificates(QSslCertificate::fromPath(
            QString::fromUtf8(build::ca_bundle.data(), static_cast<qsizetype>(build::ca_bundle.size()))));
    }
    return tls;
}

} // namespace

WebRTCCLient::WebRTCCLient(audio::WebRTCAudioFrontend& frontend, std::string address,
    webrtc::IceServers ice_servers, SessionTimeouts timeouts)
    : frontend_(frontend)
    , network_address_(std::move(address))
    , ice_servers_(std::move(ice_servers))
    , timeouts_(timeouts)
{
}

WebRTCCLient::~WebRTCCLient() = default;

// A copy of a field taken under the lock; callbacks then run without it.
template <class Field> Field WebRTCCLient::copy_locked(const Field& field) const
{
    const std::scoped_lock lock(fields_mutex_);
    return field;
}

std::optional<std::string> WebRTCCLient::conversion_type() const
{
    return copy_locked(conversion_type_);
}

void WebRTCCLient::set_conversion_type(std::optional<std::string> value)
{
    write_locked(conversion_type_, std::move(value));
}

std::optional<std::string> WebRTCCLient::language() const
{
    return copy_locked(language_);
}

void WebRTCCLient::set_language(std::optional<std::string> value)
{
    write_locked(language_, std::move(value));
}

std::optional<std::string> WebRTCCLient::gender() const
{
    return copy_locked(gender_);
}

void WebRTCCLient::set_gender(std::optional<std::string> value)
{
    write_locked(gender_, std::move(value));
}

std::optional<std::string> WebRTCCLient::token() const
{
    return copy_locked(token_);
}

void WebRTCCLient::set_token(std::optional<std::string> value)
{
    write_locked(token_, std::move(value));
}

std::optional<std::string> WebRTCCLient::voice() const
{
    return copy_locked(voice_);
}

void WebRTCCLient::set_voice(std::optional<std::string> value)
{
    write_locked(voice_, std::move(value));
}

void WebRTCCLient::write_locked(std::optional<std::string>& field, std::optional<std::string> value)
{
    const std::scoped_lock lock(fields_mutex_);
    field = std::move(value);
}

void WebRTCCLient::set_finished_callback(Callback finished_callback)
{
    const std::scoped_lock lock(fields_mutex_);
    finished_callback_ = std::move(finished_callback);
}

void WebRTCCLient::set_warmup_callback(Callback warmedup_callback)
{
    const std::scoped_lock lock(fields_mutex_);
    warmedup_callback_ = std::move(warmedup_callback);
}

void WebRTCCLient::set_error_callback(ErrorCallback error_callback)
{
    const std::scoped_lock lock(fields_mutex_);
    error_callback_ = std::move(error_callback);
}

bool WebRTCCLient::is_warmed_up() const
{
    switch (engine_state_.load()) {
    case State::WARMED_UP: return true;
    case State::FAILED: throw std::runtime_error("Connection failed");
    case State::PENDING:
    case State::STARTED: break;
    }
    return false;
}

Json WebRTCCLient::voice_conversion_settings()
{
    http::RequestOptions options;
    options.auth = auth::TokenAuth(token().value_or(std::string()));
    const http::Response reply
        = session_http_.get("https://" + network_address_ + "/service_settings", options);
    raise_for_status(reply);
    Json settings = parse_json(reply.body);
    if (!settings.is_object()) {
        throw InvalidValueError("The service settings are not a JSON object");
    }
    // The map keeps its members in a vector whose keys are const: growing it
    // copies every member, so room for the two rates is made first.
    auto& members = settings.get_ref<Json::object_t&>();
    members.reserve(members.size() + 2);
    settings["input_sample_rate"] = opus_sample_rate_hz;
    settings["output_sample_rate"] = opus_sample_rate_hz;
    Json record = Json::object();
    record["convert_whisper"] = std::move(settings);
    return record;
}

void WebRTCCLient::expect_session()
{
    loop_.arm();
}

void WebRTCCLient::warm_up_dtls()
{
    if (!dtls_warm_up_) {
        dtls_warm_up_.emplace();
    }
}

void WebRTCCLient::warm_up_first_session()
{
    if (!session_warm_up_) {
        session_warm_up_.emplace("session-warm-up", "Loading the first session's libraries", [] {
            capture::preload_ffmpeg();
            webrtc::load_peer_connection_plugins();
        });
    }
}

void WebRTCCLient::process()
{
    {
        const std::scoped_lock lock(session_mutex_);
        in_samplerate_ = frontend_.in_samplerate();
        out_samplerate_ = frontend_.out_samplerate();
        out_blocksize_ = frontend_.out_blocksize();
    }
    std::call_once(ssl_context_made_, [this] { ssl_context_.emplace(signalling_tls()); });
    session_ = std::make_unique<ConversionSession>(
        SessionContext{frontend_, ice_servers_, network_address_, *ssl_context_, timeouts_},
        static_cast<SessionHost&>(*this),
        SessionParameters{in_samplerate(), out_blocksize(), frontend_.output_stream_generator()});
    loop_.run([this, session = session_.get()] { run_session(*session); });
}

QCoro::Task<> WebRTCCLient::run_session(ConversionSession& session)
{
    std::exception_ptr failure;
    try {
        QCoro::Task<> body = session.my_process();
        co_await body;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && !session.was_stopped()) {
        exit_function(failure);
    }
}

void WebRTCCLient::exit_function(const std::exception_ptr& failure) const
{
    if (const ErrorCallback callback = copy_locked(error_callback_)) {
        callback(session_error_text(failure));
    }
}

void WebRTCCLient::finished() const
{
    if (const Callback callback = copy_locked(finished_callback_)) {
        callback();
    }
}

void WebRTCCLient::warmed_up() const
{
    if (const Callback callback = copy_locked(warmedup_callback_)) {
        callback();
    }
}

void WebRTCCLient::take_pending_blocks(std::span<const std::int16_t> samples, std::size_t block_frames,
    const audio::BlockFiller::NextBlock& next_block)
{
    cur_out_buffer_.fill(samples, block_frames, next_block);
}

void WebRTCCLient::async_stop_stream()
{
    loop_.stop(
        [this]() -> QCoro::Task<> {
            if (session_) {
                QCoro::Task<> stopping = session_->stop_stream();
                co_await stopping;
            }
        },
        stop_wait_limit);
}

void WebRTCCLient::end_session(void (audio::WebRTCAudioFrontend::*end_streams)())
{
    (frontend_.*end_streams)();
    // The session ends either way: its loop has stopped, and what failed in
    // closing its peer connection is only told.
    try {
        async_stop_stream();
    } catch (const TimeoutError& error) {
        SPDLOG_LOGGER_ERROR(log(), "Stopping the session: {}", error.what());
    } catch (...) {
        report_to_error_output("Stopping the session failed", std::current_exception());
    }
    engine_state_.store(State::PENDING);
    cur_out_buffer_.clear();
}

void WebRTCCLient::stop()
{
    end_session(&audio::WebRTCAudioFrontend::stop);
}

void WebRTCCLient::close()
{
    end_session(&audio::WebRTCAudioFrontend::close);
}

std::optional<int> WebRTCCLient::in_samplerate() const
{
    const std::scoped_lock lock(session_mutex_);
    return in_samplerate_;
}

std::optional<int> WebRTCCLient::out_samplerate() const
{
    const std::scoped_lock lock(session_mutex_);
    return out_samplerate_;
}

std::optional<int> WebRTCCLient::out_blocksize() const
{
    const std::scoped_lock lock(session_mutex_);
    return out_blocksize_;
}

} // namespace talvero
