#pragma once

#include "build_settings.h"
#include "platform/http/request.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace talvero::http {

// A blocking HTTP client over libcurl. Safe to use from several threads at
// once; idle connections are kept per pooled handle and reused. TLS is
// verified against the CA bundle given: by default the build's, and the
// system's when the build names none.
//
// Only HTTPS goes out. Plain HTTP goes only to a loopback host, and only in a
// build whose own hosts are all loopback (the development build); every other
// scheme is refused.
//
// Redirects are not followed: a redirect could lead a request that carries a
// password, a token or a client secret to plain HTTP or to another host.
//
// Failures: ConnectionError when no connection was made (refused, unknown
// host, TLS failure, time-out while connecting), TimeoutError when the reply
// did not arrive in time, InvalidValueError for a malformed address, an
// address that is not HTTPS, a redirect, and a reply larger than the
// request's cap. The status is not checked otherwise.
class Session {
public:
    explicit Session(std::filesystem::path ca_bundle = build::ca_bundle);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    Session(Session&&) = delete;
    Session& operator=(Session&&) = delete;

    Response get(const std::string& url, const RequestOptions& options = {});
    Response post(const std::string& url, Body body, const RequestOptions& options = {});
    Response patch(const std::string& url, Body body, const RequestOptions& options = {});

    Response send(
        Method method, const std::string& url, std::optional<Body> body, const RequestOptions& options);

    // Ends the requests under way within about a second and refuses later
    // ones, each with a ConnectionError: the program closes and waits for no
    // reply. Safe from any thread.
    void abandon() noexcept { abandoned_ = true; }

private:
    class Handle;
    class Lease;
    std::unique_ptr<Handle> acquire();
    void release(std::unique_ptr<Handle> handle);

    std::filesystem::path ca_bundle_;
    std::mutex idle_mutex_;
    std::vector<std::unique_ptr<Handle>> idle_;
    std::atomic<bool> abandoned_ = false;
};

} // namespace talvero::http
