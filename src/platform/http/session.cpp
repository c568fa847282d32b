#include "platform/http/session.h"

#include "common/exceptions.h"
#include "platform/http/curl_handles.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <string_view>
#include <utility>

namespace talvero::http {

namespace {

// The schemes libcurl may use at all; a scheme outside them fails before any
// connection (file, dict, gopher and the rest).
constexpr const char* allowed_protocols = build::plain_http_to_loopback ? "http,https" : "https";

std::string url_part(CURLU* url, CURLUPart part)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK) {
        return {};
    }
    const CurlText owned(text);
    return owned.get();
}

bool is_loopback_host(std::string_view host)
{
    const bool ipv4_literal = host.find_first_not_of("0123456789.") == std::string_view::npos;
    return host == "localhost" || host == "[::1]" || (ipv4_literal && host.starts_with("127."));
}

// Only HTTPS leaves the computer: plain HTTP goes to a loopback host, and only
// in a build whose own hosts are all loopback.
void refuse_unsafe_scheme(const std::string& address)
{
    const UrlHandle url(curl_url());
    if (!url) {
        throw std::bad_alloc();
    }
    if (curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) {
        return; // libcurl reports the malformed address itself
    }
    const std::string scheme = url_part(url.get(), CURLUPART_SCHEME);
    const std::string host = url_part(url.get(), CURLUPART_HOST);
    if (scheme == "https" || (scheme == "http" && build::plain_http_to_loopback && is_loopback_host(host))) {
        return;
    }
    throw InvalidAddressError("Only HTTPS addresses are allowed, not " + scheme + "://" + host);
}

void initialise_libcurl_once()
{
    static const bool initialised = [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            throw std::runtime_error("libcurl could not be initialised");
        }
        return true;
    }();
    (void)initialised;
}

template <class Value> void set_option(CURL* handle, CURLoption option, Value value)
{
    if (const CURLcode code = curl_easy_setopt(handle, option, value); code != CURLE_OK) {
        throw std::runtime_error(std::string("libcurl option refused: ") + curl_easy_strerror(code));
    }
}

std::string_view method_name(Method method)
{
    switch (method) {
    case Method::get: return "GET";
    case Method::post: return "POST";
    case Method::patch: return "PATCH";
    }
    return "GET";
}

std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// The header block of a reply is bounded as its body is.
constexpr std::size_t largest_header_bytes = std::size_t{64} * 1024;
// The reason phrase goes into error texts; a server's essay does not.
constexpr std::size_t largest_reason_bytes = 80;

// What arrives of one reply, and whether it outgrew its caps. Returning less
// than was given from a libcurl callback ends the transfer.
struct Reception {
    Response reply;
    std::size_t largest_body_bytes = 0;
    std::size_t header_bytes = 0;
    bool too_large = false;
};

// Collects the status line's reason phrase and the header fields of the
// final reply (an interim reply starts them anew).
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) noexcept
{
    auto& reception = *static_cast<Reception*>(user);
    const std::string_view line(data, size * count);
    reception.header_bytes += line.size();
    if (reception.header_bytes > largest_header_bytes) {
        reception.too_large = true;
        return 0;
    }
    Response& reply = reception.reply;
    if (line.starts_with("HTTP/")) {
        reply.headers.clear();
        const auto status_end = line.find(' ', line.find(' ') + 1);
        reply.reason = status_end == std::string_view::npos
            ? std::string()
            : trimmed(line.substr(status_end + 1).substr(0, largest_reason_bytes));
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        reply.headers.emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
    }
    return line.size();
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) noexcept
{
    auto& reception = *static_cast<Reception*>(user);
    const std::size_t bytes = size * count;
    if (bytes > reception.largest_body_bytes - reception.reply.body.size()) {
        reception.too_large = true;
        return 0;
    }
    try {
        reception.reply.body.append(data, bytes);
    } catch (...) {
        return 0; // out of memory: libcurl ends the transfer with a write error
    }
    return bytes;
}

// Called by libcurl about once a second while a reply is awaited; a non-zero
// result ends the transfer.
int on_progress(void* user, curl_off_t /*download_total*/, curl_off_t /*downloaded*/,
    curl_off_t /*upload_total*/, curl_off_t /*uploaded*/) noexcept
{
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

[[noreturn]] void throw_abandoned()
{
    throw ConnectionError("The request was abandoned: the program is closing");
}

// Whether the request got as far as being sent: over a new connection once
// it and its TLS handshake were made, over a reused one at once (whose
// connect and handshake times are zero, as they are when a connect fails).
bool connection_was_made(CURL* handle)
{
    curl_off_t ready_to_send = 0;
    curl_easy_getinfo(handle, CURLINFO_PRETRANSFER_TIME_T, &ready_to_send);
    return ready_to_send > 0;
}

[[noreturn]] void throw_too_large(std::size_t largest_body_bytes)
{
    throw InvalidValueError(
        "The reply is larger than the limit of " + std::to_string(largest_body_bytes) + " bytes");
}

[[noreturn]] void throw_failure(CURL* handle, CURLcode code, const char* detail)
{
    const std::string text
        = std::string(curl_easy_strerror(code)) + (*detail ? std::string(": ") + detail : "");
    switch (code) {
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: throw InvalidValueError("Invalid address: " + text);
    case CURLE_OPERATION_TIMEDOUT:
        if (connection_was_made(handle)) {
            throw TimeoutError("Read timed out: " + text);
        }
        throw ConnectionError("Connect timed out: " + text);
    default: throw ConnectionError("Connection failed: " + text);
    }
}

} // namespace

class Session::Handle {
public:
    Handle()
        : easy_(curl_easy_init())
    {
        if (!easy_) {
            throw std::runtime_error("libcurl could not create a handle");
        }
    }
    [[nodiscard]] CURL* get() const noexcept { return easy_.get(); }

private:
    EasyHandle easy_;
};

// Borrows a pooled handle for one request. On return the handle's options
// are reset (they point into the request's buffers) while its live
// connections stay for the next request.
class Session::Lease {
public:
    explicit Lease(Session& session)
        : session_(session)
        , handle_(session.acquire())
    {
    }
    ~Lease()
    {
        curl_easy_reset(handle_->get());
        session_.release(std::move(handle_));
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Lease(Lease&&) = delete;
    Lease& operator=(Lease&&) = delete;

    [[nodiscard]] CURL* easy() const noexcept { return handle_->get(); }

private:
    Session& session_;
    std::unique_ptr<Handle> handle_;
};

Session::Session(std::filesystem::path ca_bundle)
    : ca_bundle_(std::move(ca_bundle))
{
    initialise_libcurl_once();
}

Session::~Session() = default;

std::unique_ptr<Session::Handle> Session::acquire()
{
    {
        const std::scoped_lock lock(idle_mutex_);
        if (!idle_.empty()) {
            auto handle = std::move(idle_.back());
            idle_.pop_back();
            return handle;
        }
    }
    return std::make_unique<Handle>();
}

void Session::release(std::unique_ptr<Handle> handle)
{
    const std::scoped_lock lock(idle_mutex_);
    idle_.push_back(std::move(handle));
}

Response Session::get(const std::string& url, const RequestOptions& options)
{
    return send(Method::get, url, std::nullopt, options);
}

Response Session::post(const std::string& url, Body body, const RequestOptions& options)
{
    return send(Method::post, url, std::move(body), options);
}

Response Session::patch(const std::string& url, Body body, const RequestOptions& options)
{
    return send(Method::patch, url, std::move(body), options);
}

Response Session::send(
    Method method, const std::string& url, std::optional<Body> body, const RequestOptions& options)
{
    refuse_unsafe_scheme(url);
    if (abandoned_) {
        throw_abandoned();
    }
    const Lease lease(*this);
    CURL* easy = lease.easy();

    Request request{method, url, options.headers, std::move(body), options.timeouts};
    for (const auto& [key, value] : options.params) {
        const CurlText encoded_key(curl_easy_escape(easy, key.data(), static_cast<int>(key.size())));
        const CurlText encoded_value(curl_easy_escape(easy, value.data(), static_cast<int>(value.size())));
        request.url += request.url.find('?') == std::string::npos ? '?' : '&';
        request.url += std::string(encoded_key.get()) + '=' + encoded_value.get();
    }
    const bool content_type_given = std::ranges::any_of(
        request.headers, [](const auto& field) { return same_header_name(field.first, "Content-Type"); });
    if (request.body && !content_type_given) {
        request.headers.emplace_back("Content-Type", request.body->content_type);
    }
    if (options.auth) {
        options.auth(request);
    }

    HeaderList header_list;
    for (const auto& [name, value] : request.headers) {
        curl_slist* extended = curl_slist_append(header_list.get(), (name + ": ").append(value).c_str());
        if (extended == nullptr) {
            throw std::bad_alloc();
        }
        (void)header_list.release();
        header_list.reset(extended);
    }

    Reception reception;
    reception.largest_body_bytes = options.largest_reply_bytes;
    std::array<char, CURL_ERROR_SIZE> detail{};
    set_option(easy, CURLOPT_URL, request.url.c_str());
    set_option(easy, CURLOPT_CUSTOMREQUEST, std::string(method_name(method)).c_str());
    set_option(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set_option(easy, CURLOPT_HTTPHEADER, header_list.get());
    set_option(easy, CURLOPT_NOSIGNAL, 1L);
    set_option(easy, CURLOPT_PROTOCOLS_STR, allowed_protocols);
    set_option(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    set_option(easy, CURLOPT_FOLLOWLOCATION, 0L);
    set_option(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    set_option(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca_bundle_.empty()) {
        set_option(easy, CURLOPT_CAINFO, ca_bundle_.c_str());
    }
    set_option(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeouts.connect.count()));
    set_option(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeouts.whole_request.count()));
    set_option(easy, CURLOPT_ERRORBUFFER, detail.data());
    set_option(easy, CURLOPT_HEADERFUNCTION, &on_header);
    set_option(easy, CURLOPT_HEADERDATA, &reception);
    set_option(easy, CURLOPT_WRITEFUNCTION, &on_body);
    set_option(easy, CURLOPT_WRITEDATA, &reception);
    set_option(easy, CURLOPT_NOPROGRESS, 0L);
    set_option(easy, CURLOPT_XFERINFOFUNCTION, &on_progress);
    set_option(easy, CURLOPT_XFERINFODATA, &abandoned_);
    // Refuses at once a reply that announces a larger body.
    set_option(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(reception.largest_body_bytes));
    if (request.body) {
        set_option(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->data.size()));
        set_option(easy, CURLOPT_POSTFIELDS, request.body->data.c_str());
    }

    if (const CURLcode code = curl_easy_perform(easy); code != CURLE_OK) {
        if (code == CURLE_ABORTED_BY_CALLBACK) {
            throw_abandoned();
        }
        if (reception.too_large || code == CURLE_FILESIZE_EXCEEDED) {
            throw_too_large(reception.largest_body_bytes);
        }
        throw_failure(easy, code, detail.data());
    }
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reception.reply.status);
    if (reception.reply.status >= 300 && reception.reply.status < 400 && reception.reply.header("Location")) {
        throw InvalidValueError(
            "The server redirected the request to another address, which is not followed");
    }
    reception.reply.url = request.url;
    return std::move(reception.reply);
}

} // namespace talvero::http
