#pragma once

#include "common/json.h"
#include "platform/http/session.h"
#include "platform/tasks/task_runner.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>
#include <string>

namespace talvero::client {

// The backend's conversion settings at the moment a conversion starts.
struct ConversionSettings {
    std::string conversion_type;
    bool hear_myself = false;
    std::string language;
    std::string gender;
    std::string voice;
    std::string input_device;
    std::string output_device;
};

// Where the listener reads what it reports, each read on the GUI thread as
// an event begins.
struct AnalyticsSources {
    std::function<std::optional<std::string>()> token; // the streaming client's id token
    std::function<ConversionSettings()> conversion_settings;
};

// Reports sign-ins, sign-ups and conversion starts and stops to the
// analytics endpoint. Each event sends one request from the runner's pool,
// so the GUI thread never waits for the network; a failure is logged and
// goes no further. The start's reply is the session id that the next stop
// sends back.
class AnalyticsListener final : public QObject {
public:
    // `url`: the endpoint's base address, ending in "/events".
    AnalyticsListener(AnalyticsSources sources, platform::TaskRunner& runner, std::string url = build_url());

    // Handlers for the backend's signals: each starts its event and returns
    // at once.
    void on_login(bool success);
    void on_sign_up(bool success);
    void on_start_conversion();
    void on_stop_conversion();

    QCoro::Task<> login_event(bool success);
    QCoro::Task<> signup_event(bool success);
    QCoro::Task<> start_conversion_event();
    QCoro::Task<> stop_conversion_event();

    [[nodiscard]] const Json& session_id() const noexcept { return session_id_; }
    [[nodiscard]] const std::string& platform() const noexcept { return platform_; }

    // The build's analytics address: "https://", the analytics host, "/events".
    [[nodiscard]] static std::string build_url();

private:
    // Sends on the pool and gives the reply of a status below 400, or
    // nothing after logging the failure.
    QCoro::Task<std::optional<http::Response>> send(http::Method method, std::string path, Json body);
    [[nodiscard]] Json app_body() const;

    AnalyticsSources sources_;
    http::Session async_session_;
    std::string platform_;
    std::string url_;
    Json session_id_ = "";
    platform::TaskRunner& runner_;
};

} // namespace talvero::client
