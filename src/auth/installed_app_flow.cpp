#include "auth/installed_app_flow.h"

#include "auth/loopback_redirect_server.h"
#include "auth/oauth_errors.h"
#include "common/base64url.h"
#include "common/exceptions.h"
#include "platform/http/session.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QRandomGenerator>
#include <QUrl>

#include <array>
#include <iostream>

namespace talvero::auth {

namespace {

constexpr std::string_view failure_page_ending = "\nYou may close this window and try again.";

std::string installed_text(const Json& installed, const char* key)
{
    if (!installed.contains(key) || !installed[key].is_string()) {
        throw LookupError(std::string("the client configuration lacks \"") + key + '"');
    }
    return installed[key].get<std::string>();
}

const Json& installed_section(const Json& client_config)
{
    if (!client_config.is_object() || !client_config.contains("installed")
        || !client_config["installed"].is_object()) {
        throw LookupError("the client configuration lacks \"installed\"");
    }
    return client_config["installed"];
}

// 32 bytes from the system's cryptographic source, base64url: 43 characters,
// a valid PKCE verifier and an unguessable state.
std::string random_token()
{
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), static_cast<qsizetype>(words.size()));
    return to_base64url(std::string_view(reinterpret_cast<const char*>(words.data()), sizeof words));
}

std::string s256_challenge(const std::string& verifier)
{
    return to_base64url(
        QCryptographicHash::hash(QByteArray::fromStdString(verifier), QCryptographicHash::Sha256)
            .toStdString());
}

std::string encoded(const std::string& text)
{
    return QByteArray::fromStdString(text).toPercentEncoding().toStdString();
}

std::string query_value(const QUrlQuery& query, const char* key)
{
    return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded).toStdString();
}

std::string with_url(std::string_view prompt, const std::string& url)
{
    std::string text(prompt);
    if (const auto placeholder = text.find("{url}"); placeholder != std::string::npos) {
        text.replace(placeholder, 5, url);
    }
    return text;
}

// QDesktopServices belongs to the GUI thread; the flow's thread only asks.
void open_browser(const std::string& url)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return;
    }
    QMetaObject::invokeMethod(
        application,
        [target = QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::StrictMode)] {
            QDesktopServices::openUrl(target);
        },
        Qt::QueuedConnection);
}

} // namespace

InstalledAppFlow::InstalledAppFlow(
    const Json& client_config, std::vector<std::string> scopes, http::Session& session)
    : _client_id(installed_text(installed_section(client_config), "client_id"))
    , _client_secret(installed_text(installed_section(client_config), "client_secret"))
    , _auth_uri(installed_text(installed_section(client_config), "auth_uri"))
    , _token_uri(installed_text(installed_section(client_config), "token_uri"))
    , _scopes(std::move(scopes))
    , _session(session)
{
}

std::string InstalledAppFlow::authorization_url(
    const std::string& redirect_uri, const std::string& state, const std::string& code_challenge) const
{
    std::string scope;
    for (const std::string& name : _scopes) {
        scope += (scope.empty() ? "" : " ") + name;
    }
    return _auth_uri + "?response_type=code&client_id=" + encoded(_client_id)
        + "&redirect_uri=" + encoded(redirect_uri) + "&scope=" + encoded(scope) + "&state=" + encoded(state)
        + "&code_challenge=" + encoded(code_challenge) + "&code_challenge_method=S256";
}

std::string InstalledAppFlow::exchange_code(
    const std::string& code, const std::string& code_verifier, const std::string& redirect_uri) const
{
    const std::string form = "grant_type=authorization_code&code=" + encoded(code)
        + "&redirect_uri=" + encoded(redirect_uri) + "&client_id=" + encoded(_client_id)
        + "&client_secret=" + encoded(_client_secret) + "&code_verifier=" + encoded(code_verifier);
    const http::Response reply
        = _session.post(_token_uri, http::Body{"application/x-www-form-urlencoded", form});
    if (reply.status < 200 || reply.status >= 300) {
        std::string reason = std::to_string(reply.status);
        try {
            const Json refusal = parse_json(reply.body);
            if (refusal.contains("error") && refusal["error"].is_string()) {
                reason += ' ' + refusal["error"].get<std::string>();
            }
        } catch (const InvalidValueError&) {
            // The status alone says enough.
        }
        throw OAuthFlowError("The token endpoint refused the sign-in (" + reason + ")");
    }
    const Json tokens = parse_json(reply.body);
    if (!tokens.contains("access_token") || !tokens["access_token"].is_string()) {
        throw OAuthFlowError("The token endpoint gave no access token");
    }
    return tokens["access_token"].get<std::string>();
}

std::string InstalledAppFlow::run_local_server(quint16 port, std::string_view prompt,
    std::string_view success_text, std::chrono::milliseconds redirect_wait,
    const std::atomic<bool>& cancelled) const
{
    LoopbackRedirectServer server(port);
    const QDeadlineTimer deadline(redirect_wait.count());

    const std::string redirect_uri = "http://127.0.0.1:" + std::to_string(port) + "/";
    const std::string state = random_token();
    const std::string code_verifier = random_token();
    const std::string url = authorization_url(redirect_uri, state, s256_challenge(code_verifier));
    open_browser(url);
    std::cout << with_url(prompt, url) << std::endl;

    const QUrlQuery redirect = server.wait_for_redirect(deadline, state, cancelled);
    const auto refuse = [&server](const std::string& reason) {
        server.answer(
            PageKind::failure, "The sign-in failed: " + reason + '.' + std::string(failure_page_ending));
        throw OAuthFlowError("The browser sign-in failed: " + reason);
    };
    if (const std::string error = query_value(redirect, "error"); !error.empty()) {
        refuse("the provider refused it (" + error + ")");
    }
    const std::string code = query_value(redirect, "code");
    if (code.empty()) {
        refuse("the reply carries no authorization code");
    }

    std::string access_token;
    try {
        access_token = exchange_code(code, code_verifier, redirect_uri);
    } catch (const std::exception& error) {
        server.answer(PageKind::failure,
            "The sign-in failed: " + std::string(error.what()) + '.' + std::string(failure_page_ending));
        throw;
    }
    server.answer(PageKind::success, std::string(success_text));
    return access_token;
}

} // namespace talvero::auth
