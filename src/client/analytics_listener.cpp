/*
 * Turns each backend signal into a coroutine on the task runner, which builds a JSON body and
 * passes it to send. There the current token is read, the blocking request is handed to the
 * runner's pool, and a failure becomes an empty optional, so the event coroutines need no error
 * handling for the network. The start event alone reads its reply: it stores the parsed id in
 * session_id_, and the stop event sends that member back. A stop therefore carries the new id only
 * once the start's reply has been parsed.
 */
#include "client/analytics_listener.h"

#include "auth/token_auth.h"
#include "build_settings.h"
#include "common/exceptions.h"
#include "common/utils.h"
#include "common/version.h"
#include "platform/http/status_errors.h"

#include <QSysInfo>

#include <chrono>

namespace talvero::client {

namespace {

const std::shared_ptr<spdlog::logger>& logger()
{
    static const auto instance = get_logger("client.analytics");
    return instance;
}

// Short, so that the wait for requests under way at exit stays short too.
constexpr http::Timeouts event_timeouts{
    .connect = std::chrono::seconds(2),
    .whole_request = std::chrono::seconds(2),
};

// A session id is a small scalar; anything much larger or deeper is refused
// before it is parsed.
constexpr std::size_t max_session_reply_bytes = std::size_t{64} * 1024;
// Depth 16 still passes; a value reported at depth 17 ends the parse.
constexpr int max_session_reply_depth = 16;

Json parse_session_id(const std::string& body)
{
    // The limit is inclusive: 65536 bytes are parsed, 65537 are refused. Checking first keeps the
    // cost of an oversized reply to reading its length.
    if (body.size() > max_session_reply_bytes) {
        throw InvalidValueError("session id reply of " + std::to_string(body.size()) + " bytes");
    }
    try {
        // The callback runs during the parse, so throwing from it abandons a deeply nested reply
        // before the rest is built. Returning true keeps the value; false would silently drop it
        // from the result.
        return Json::parse(body, [](int depth, Json::parse_event_t, const Json&) {
            if (depth > max_session_reply_depth) {
                throw InvalidValueError("session id reply nested too deep");
            }
            return true;
        });
    } catch (const Json::parse_error& error) {
        throw InvalidValueError(error.what());
    }
}

// A text as its characters, anything else as JSON.
std::string printable(const Json& value)
{
    // dump() would put quotes around a text: the id abc would be logged as "abc". A number such as
    // 42 reads the same either way.
    return value.is_string() ? value.get<std::string>() : value.dump();
}

std::string describe_platform()
{
    const QString description = QSysInfo::kernelType() + QLatin1Char('-') + QSysInfo::kernelVersion()
        + QStringLiteral(" (") + QSysInfo::prettyProductName() + QLatin1Char(')');
    return description.toStdString();
}

} // namespace

AnalyticsListener::AnalyticsListener(AnalyticsSources sources, platform::TaskRunner& runner, std::string url)
    : sources_(std::move(sources))
    , platform_(describe_platform())
    , url_(std::move(url))
    , runner_(runner)
{
}

std::string AnalyticsListener::build_url()
{
    return "https://" + std::string(build::analytics_host) + "/events";
}

void AnalyticsListener::on_login(bool success)
{
    // The lambda is no coroutine itself: it only creates one. `success` is copied into the
    // coroutine's own frame, so the event does not depend on the lambda's captures after its first
    // suspension. The listener is reached through `this` and must outlive the event.
    runner_.start([this, success] { return login_event(success); });
}

void AnalyticsListener::on_sign_up(bool success)
{
    runner_.start([this, success] { return signup_event(success); });
}

void AnalyticsListener::on_start_conversion()
{
    runner_.start([this] { return start_conversion_event(); });
}

void AnalyticsListener::on_stop_conversion()
{
    runner_.start([this] { return stop_conversion_event(); });
}

Json AnalyticsListener::app_body() const
{
    Json body = Json::object();
    body["platform"] = platform_;
    body["app_version"] = APP_VERSION;
    return body;
}

QCoro::Task<> AnalyticsListener::login_event(bool success)
{
    if (!success) {
        SPDLOG_LOGGER_INFO(logger(), "LogIn event failure");
        co_return;
    }
    SPDLOG_LOGGER_INFO(logger(), "LogIn event, app version: {}, platform: {}", APP_VERSION, platform_);
    auto sending = send(http::Method::post, "/login", app_body());
    co_await sending;
}

QCoro::Task<> AnalyticsListener::signup_event(bool success)
{
    if (!success) {
        SPDLOG_LOGGER_INFO(logger(), "SignUp event failure");
        co_return;
    }
    SPDLOG_LOGGER_INFO(logger(), "SignUp event, app version: {}, platform: {}", APP_VERSION, platform_);
    auto sending = send(http::Method::post, "/signup", app_body());
    co_await sending;
}

QCoro::Task<> AnalyticsListener::start_conversion_event()
{
    // Read once, before the first suspension, so the log line and the request body describe the
    // same moment even if the user changes a setting meanwhile.
    const ConversionSettings settings = sources_.conversion_settings();
    SPDLOG_LOGGER_INFO(logger(),
        "Start conversion event, app version: {}, platform: {}, conversion_type: {} hear myself: {}, "
        "language: {}, gender: {}, voice: {}, input device: {}, output device: {}",
        APP_VERSION, platform_, settings.conversion_type, settings.hear_myself ? "True" : "False",
        settings.language, settings.gender, settings.voice, settings.input_device, settings.output_device);
    Json body = app_body();
    body["conversion_type"] = settings.conversion_type;
    body["hear_myself"] = settings.hear_myself;
    body["language"] = settings.language;
    body["gender"] = settings.gender;
    body["voice"] = settings.voice;
    body["input_device"] = settings.input_device;
    body["output_device"] = settings.output_device;

    auto sending = send(http::Method::post, "/conversion", std::move(body));
    const std::optional<http::Response> reply = co_await sending;
    // send has already logged the failure, so there is nothing to add here.
    if (!reply) {
        co_return;
    }
    try {
        // The assignment happens only after a successful parse; a malformed reply leaves the
        // former id in place and ends in the log.
        session_id_ = parse_session_id(reply->body);
        SPDLOG_LOGGER_INFO(logger(), "Current session id: {}", printable(session_id_));
    } catch (const std::exception& error) {
        SPDLOG_LOGGER_ERROR(logger(), "Start conversion event failed: {}", error.what());
    }
}

QCoro::Task<> AnalyticsListener::stop_conversion_event()
{
    SPDLOG_LOGGER_INFO(logger(), "Stop conversion event");
    Json body = Json::object();
    // Kept as JSON, so the id goes back in the type it came in: a number stays a number, a text
    // stays a text.
    body["session_id"] = session_id_;
    auto sending = send(http::Method::patch, "/conversion", std::move(body));
    co_await sending;
}

QCoro::Task<std::optional<http::Response>> AnalyticsListener::send(
    http::Method method, std::string path, Json body)
{
    try {
        http::RequestOptions options;
        // Asked for at each request, so an event after a token change carries the new one.
        options.auth = auth::TokenAuth(sources_.token().value_or(""));
        options.timeouts = event_timeouts;
        auto calling = runner_.call(
            [this, method, url = url_ + path, request = http::Body::json(body),
                options = std::move(options)] { return async_session_.send(method, url, request, options); });
        http::Response reply = co_await calling;
        raise_for_status(reply);
        co_return reply;
    } catch (const std::exception& error) {
        SPDLOG_LOGGER_ERROR(logger(), "Event {} failed: {}", path, error.what());
    }
    co_return std::nullopt;
}

} // namespace talvero::client
