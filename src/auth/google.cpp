#include "auth/google.h"

#include "auth/oauth_errors.h"
#include "common/config.h"
#include "common/exceptions.h"

#include <QString>

#include <limits>

namespace talvero::auth {

namespace {

constexpr std::string_view prompt_text = "Please visit this URL: {url}";
constexpr std::string_view success_text = "The auth flow is complete; you may close this window.";

std::vector<std::string> scopes()
{
    return {"openid", "https://www.googleapis.com/auth/userinfo.email",
        "https://www.googleapis.com/auth/userinfo.profile"};
}

} // namespace

GoogleAuth::GoogleAuth(http::Session& session, std::chrono::milliseconds redirect_wait)
    : _flow(read_config_qt(QStringLiteral(":/configs/client_secret_google.json")), scopes(), session)
    , _redirect_wait(redirect_wait)
{
}

std::string GoogleAuth::get_access_token()
{
    while (true) {
        if (_cancelled) {
            throw OAuthFlowError("The sign-in in the browser was cancelled");
        }
        if (_port > std::numeric_limits<quint16>::max()) {
            throw OAuthFlowError("No loopback port is left for the sign-in");
        }
        try {
            return _flow.run_local_server(
                static_cast<quint16>(_port), prompt_text, success_text, _redirect_wait, _cancelled);
        } catch (const LoopbackPortError&) {
            ++_port;
        } catch (const ConnectionError&) {
            ++_port;
        } catch (const TimeoutError&) {
            ++_port;
        }
    }
}

} // namespace talvero::auth
