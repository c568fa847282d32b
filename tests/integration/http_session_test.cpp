/*
 * Checks the HTTP session against test services on loopback and against sockets opened here. The
 * echo endpoint sends back the request it received, so the tests see what truly went over the
 * wire; other endpoints answer with a chosen status, a delay, a redirect or a large body. A
 * session throws ConnectionError, TimeoutError or InvalidValueError when no usable reply comes,
 * but returns error statuses as ordinary replies, which raise_for_status and raise_detailed_error
 * turn into HttpError. Several tests end with one more echo request to show that a failure leaves
 * the session usable.
 */
#include "common/exceptions.h"
#include "common/json.h"
#include "platform/http/session.h"
#include "platform/http/status_errors.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <stdexcept>
#include <thread>

namespace talvero::http {
namespace {

using namespace std::chrono_literals;

const std::string service = "https://127.0.0.1:8443";
// Its certificate is signed by the CA in rogue-ca.pem, not by the one in ca.pem.
const std::string untrusted = "https://127.0.0.1:8444";

std::filesystem::path test_ca()
{
    return std::filesystem::path(TALVERO_TEST_CERTS_DIR) / "ca.pem";
}

// A port on loopback where nothing listens: bound and closed again.
int unused_port()
{
    const int socket_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port asks the system to pick a free one, and getsockname then tells which it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound = ::bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(socket_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(socket_fd);
    if (!bound) {
        throw std::runtime_error("no free port on loopback");
    }
    // The port is stored in network byte order: 8443 is 0x20FB, which a little-endian machine
    // would read as 64288 without ntohs.
    return ntohs(address.sin_port);
}

// A plain TCP listener on loopback that never answers: it shows whether a
// client tried to reach it.
class SilentListener {
public:
    SilentListener()
        : socket_fd_(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        const bool listening = ::bind(socket_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::listen(socket_fd_, 8) == 0
            && ::getsockname(socket_fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        // The destructor does not run when the constructor throws, so the socket is closed here.
        if (!listening) {
            ::close(socket_fd_);
            throw std::runtime_error("no listener on loopback");
        }
        port_ = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(socket_fd_); }
    // The object owns its descriptor; a copy would close the same number twice.
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    SilentListener(SilentListener&&) = delete;
    SilentListener& operator=(SilentListener&&) = delete;

    [[nodiscard]] int port() const { return port_; }
    // A connection is queued as soon as its handshake is done, which a client
    // that follows a redirect completes before it waits for an answer.
    [[nodiscard]] bool was_reached() const
    {
        pollfd pending{socket_fd_, POLLIN, 0};
        // A time-out of 0 makes poll return at once. Nothing accepts the connection, so it stays
        // queued and repeated calls give the same answer.
        return ::poll(&pending, 1, 0) > 0;
    }

private:
    int socket_fd_;
    int port_ = 0;
};

class HttpSession : public testing::Test {
protected:
    Session session{test_ca()};
};

TEST_F(HttpSession, PostSendsTheWireJsonBodyWithItsHeaders)
{
    RequestOptions options;
    // A content type given here replaces the application/json that a JSON body gets by itself, as
    // the PATCH test shows.
    options.headers = {{"content-type", "application/json; charset=UTF-8"}};
    const Response reply = session.post(service + "/test/echo?key=abc",
        Body::json(Json{{"email", "caf\xc3\xa9"}, {"returnSecureToken", true}}), options);
    ASSERT_EQ(reply.status, 200);
    const Json echo = parse_json(reply.body);
    EXPECT_EQ(echo["method"], "POST");
    EXPECT_EQ(echo["rawQuery"], "?key=abc");
    EXPECT_EQ(echo["body"], R"({"email": "caf\u00e9", "returnSecureToken": true})");
    EXPECT_EQ(echo["headers"]["content-type"], "application/json; charset=UTF-8");
}

TEST_F(HttpSession, GetAndPatchWithQueryAndAuthenticator)
{
    RequestOptions options;
    // Holds a space and an ampersand: unless the session encodes them, the server would end the
    // value at the ampersand.
    options.params = {{"file_name", "english_anna & co"}};
    options.auth = [](Request& request) { request.set_header("Authorization", "Bearer token-1"); };
    const Json got = parse_json(session.get(service + "/test/echo", options).body);
    EXPECT_EQ(got["method"], "GET");
    EXPECT_EQ(got["query"]["file_name"], "english_anna & co");
    EXPECT_EQ(got["headers"]["authorization"], "Bearer token-1");

    const Json patched
        = parse_json(session.patch(service + "/test/echo", Body::json(Json{{"id", 7}}), options).body);
    EXPECT_EQ(patched["method"], "PATCH");
    EXPECT_EQ(patched["body"], R"({"id": 7})");
    EXPECT_EQ(patched["headers"]["content-type"], "application/json");
}

TEST_F(HttpSession, ConnectionIsReused)
{
    const Json first = parse_json(session.get(service + "/test/echo").body);
    const Json second = parse_json(session.get(service + "/test/echo").body);
    // remotePort is the client's port as the server sees it; a second connection would normally
    // come from another one.
    EXPECT_EQ(first["remotePort"], second["remotePort"]);
}

struct StatusCase {
    int status;
    const char* text;
};

void PrintTo(const StatusCase& status_case, std::ostream* out)
{
    *out << status_case.status;
}

class StatusCheck : public HttpSession, public testing::WithParamInterface<StatusCase> { };

TEST_P(StatusCheck, ErrorStatusCarriesTheStatusTextAndTheBody)
{
    const auto [status, text] = GetParam();
    const Response reply
        = session.get(service + "/test/status/" + std::to_string(status) + "?body=reply%20text");
    EXPECT_EQ(reply.status, status);
    try {
        raise_detailed_error(reply);
        FAIL() << "no error for " << status;
    } catch (const HttpError& error) {
        // The URL in the message has lost its query, ?body=reply%20text, while the reply's text is
        // kept apart in body().
        EXPECT_EQ(error.what(),
            std::string(text) + " for url: " + service + "/test/status/" + std::to_string(status));
        EXPECT_EQ(error.body(), "reply text");
    }
    EXPECT_THROW(raise_for_status(reply), HttpError);
}

INSTANTIATE_TEST_SUITE_P(Statuses, StatusCheck,
    testing::Values(StatusCase{400, "400 Client Error: Bad Request"},
        StatusCase{404, "404 Client Error: Not Found"},
        StatusCase{500, "500 Server Error: Internal Server Error"},
        StatusCase{503, "503 Server Error: Service Unavailable"}),
    [](const auto& test_case) { return std::to_string(test_case.param.status); });

TEST_F(HttpSession, LongReasonPhraseIsCutShortInTheStatusText)
{
    RequestOptions options;
    options.params = {{"reason", std::string(10000, 'r')}};
    const Response reply = session.get(service + "/test/status/418", options);
    // The session already cuts the reason from 10000 to 80 characters when it fills the reply, so
    // the error text built from it stays short as well.
    EXPECT_EQ(reply.reason, std::string(80, 'r'));
    try {
        raise_for_status(reply);
        FAIL() << "no error for 418";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.what(),
            "418 Client Error: " + std::string(80, 'r') + " for url: " + service + "/test/status/418");
    }
}

TEST_F(HttpSession, SuccessAndRedirectionStatusesPass)
{
    // 304 is listed because the two functions raise nothing for that 3xx status either.
    for (const int status : {200, 201, 204, 304}) {
        const Response reply = session.get(service + "/test/status/" + std::to_string(status));
        EXPECT_EQ(reply.status, status);
        EXPECT_NO_THROW(raise_detailed_error(reply));
        EXPECT_NO_THROW(raise_for_status(reply));
    }
}

TEST_F(HttpSession, ReplyThatIsNotJsonFailsAsAnInvalidValue)
{
    const Response reply = session.get(service + "/test/text");
    // The request itself succeeds; it is the parser that throws, and the cast drops its unused
    // result.
    EXPECT_THROW((void)parse_json(reply.body), InvalidValueError);
}

TEST_F(HttpSession, RefusedConnectionIsAConnectionError)
{
    EXPECT_THROW(session.get("https://127.0.0.1:" + std::to_string(unused_port()) + "/"), ConnectionError);
}

TEST_F(HttpSession, CertificateOfAnotherCaIsAConnectionError)
{
    EXPECT_THROW(session.get(untrusted + "/test/echo"), ConnectionError);
    // The same server is accepted by a session that trusts its CA.
    Session rogue_trusting(std::filesystem::path(TALVERO_TEST_CERTS_DIR) / "rogue-ca.pem");
    // This rules out a server that is simply down as the cause of the failure above.
    EXPECT_EQ(rogue_trusting.get(untrusted + "/test/echo").status, 200);
}

TEST_F(HttpSession, SlowReplyIsATimeout)
{
    // Over a connection already open: on a busy machine the TLS handshake
    // alone can outlast the limit, and then it is the connection that fails.
    ASSERT_EQ(session.get(service + "/test/echo").status, 200);
    RequestOptions options;
    // The reply is asked to take 3000 ms, ten times this limit.
    options.timeouts.whole_request = 300ms;
    EXPECT_THROW(session.get(service + "/test/slow?ms=3000", options), TimeoutError);
    // The session stays usable after a time-out.
    EXPECT_EQ(session.get(service + "/test/echo").status, 200);
}

TEST_F(HttpSession, ConnectTimeoutIsAConnectionError)
{
    // A listening socket whose backlog is full never completes the handshake.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string url = "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";

    // The handshake completes without TLS data: a TLS time-out while connecting.
    RequestOptions options;
    // The connect limit lies well below the limit for the whole request, so it runs out first and
    // gives a ConnectionError, not the TimeoutError of a slow reply.
    options.timeouts.connect = 300ms;
    options.timeouts.whole_request = 2s;
    EXPECT_THROW(session.get(url, options), ConnectionError);
    ::close(listener);
}

TEST_F(HttpSession, MalformedAddressIsAnInvalidValue)
{
    EXPECT_THROW(session.get("ht tp://bad"), InvalidValueError);
    EXPECT_THROW(session.get("gopherx://127.0.0.1/"), InvalidValueError);
}

// Only HTTPS leaves the computer; this build's own hosts are loopback, so it
// may use plain HTTP to loopback hosts only.
TEST_F(HttpSession, AddressesThatAreNotHttpsAreRefusedBeforeAnyConnection)
{
    // The second text is what the error shows: scheme and host only. For dict the port 2628 and
    // the path are left out, and a file address has no host, so nothing follows the slashes.
    for (const auto& [address, shown] : std::vector<std::pair<std::string, std::string>>{
             {"file:///etc/passwd", "file://"}, {"dict://127.0.0.1:2628/d:x", "dict://127.0.0.1"},
             {"gopher://127.0.0.1:70/", "gopher://127.0.0.1"}, {"ftp://127.0.0.1/x", "ftp://127.0.0.1"},
             {"http://example.invalid/x", "http://example.invalid"},
             {"http://talvero.example:9099/x", "http://talvero.example"}}) {
        SCOPED_TRACE(address);
        try {
            static_cast<void>(session.get(address));
            // ADD_FAILURE lets the loop go on to the remaining addresses, where FAIL would leave
            // the test.
            ADD_FAILURE() << "sent";
        } catch (const InvalidValueError& error) {
            EXPECT_EQ(error.what(), "Only HTTPS addresses are allowed, not " + shown);
        }
    }
    // Plain HTTP to loopback is tried: nothing listens on port 1.
    EXPECT_THROW(session.get("http://127.0.0.1:1/"), ConnectionError);
}

TEST_F(HttpSession, ConcurrentRequestsFromManyThreads)
{
    std::vector<std::jthread> workers;
    std::atomic<int> succeeded{0};
    workers.reserve(8);
    for (int worker = 0; worker < 8; ++worker) {
        // worker is captured by value, as the loop changes it while the threads run.
        workers.emplace_back([&, worker] {
            for (int i = 0; i < 10; ++i) {
                RequestOptions options;
                // Each request gets its own number, such as 307 for worker 3 and i = 7, so a reply
                // handed to the wrong thread is noticed.
                options.params = {{"n", std::to_string(worker * 100 + i)}};
                const Json echo = parse_json(session.get(service + "/test/echo", options).body);
                if (echo["query"]["n"] == std::to_string(worker * 100 + i)) {
                    ++succeeded;
                }
            }
        });
    }
    // Destroying a jthread joins it, so every thread has finished before the count is read: 8
    // workers times 10 requests make 80.
    workers.clear();
    EXPECT_EQ(succeeded.load(), 80);
}

struct RedirectCase {
    int status;
    const char* target; // "PORT" stands for the listener's port
};

void PrintTo(const RedirectCase& redirect, std::ostream* out)
{
    *out << redirect.status << " to " << redirect.target;
}

class RedirectFromTheService : public HttpSession, public testing::WithParamInterface<RedirectCase> { };

// A redirect to plain HTTP or to another host would carry the body (a password)
// and the headers there; on 307 and 308 it would send the body again.
TEST_P(RedirectFromTheService, IsRefusedWithoutReachingTheTarget)
{
    const SilentListener listener;
    std::string target = GetParam().target;
    // Puts the real port in place of the four letters. A target without PORT would make replace
    // throw std::out_of_range, since find returns npos.
    target.replace(target.find("PORT"), 4, std::to_string(listener.port()));

    RequestOptions options;
    options.params = {{"status", std::to_string(GetParam().status)}, {"to", target}};
    options.auth = [](Request& request) { request.set_header("Authorization", "Bearer token-1"); };
    // Only a followed redirect would wait this long, for the silent
    // listener; a stand-in slowed by a busy machine answers well within it.
    options.timeouts.whole_request = 10s;
    try {
        (void)session.post(service + "/test/redirect", Body::json(Json{{"password", "secret-1"}}), options);
        FAIL() << "the redirect was not refused";
    } catch (const InvalidValueError& error) {
        EXPECT_STREQ(
            error.what(), "The server redirected the request to another address, which is not followed");
    }
    // The exception alone would not prove this: a client could contact the target first and refuse
    // afterwards.
    EXPECT_FALSE(listener.was_reached());
    // The connection stays usable.
    EXPECT_EQ(session.get(service + "/test/echo").status, 200);
}

// Besides plain HTTP, the targets include an HTTPS one and one that starts with two slashes and so
// takes over the scheme of the request. With no name function, GoogleTest numbers the eight cases
// from 0 to 7.
INSTANTIATE_TEST_SUITE_P(Targets, RedirectFromTheService,
    testing::Values(RedirectCase{301, "http://127.0.0.1:PORT/stolen"},
        RedirectCase{302, "http://127.0.0.1:PORT/stolen"}, RedirectCase{303, "http://127.0.0.1:PORT/stolen"},
        RedirectCase{307, "http://127.0.0.1:PORT/stolen"}, RedirectCase{308, "http://127.0.0.1:PORT/stolen"},
        RedirectCase{307, "https://localhost:PORT/stolen"}, RedirectCase{308, "//localhost:PORT/stolen"},
        RedirectCase{302, "http://localhost:PORT/stolen"}));

struct LargeReplyCase {
    const char* name;
    bool announced; // with a Content-Length, or chunked
    friend void PrintTo(const LargeReplyCase& large, std::ostream* out) { *out << large.name; }
};

class LargeReply : public HttpSession, public testing::WithParamInterface<LargeReplyCase> { };

TEST_P(LargeReply, OverTheCapIsRefusedAndALargerCapTakesIt)
{
    // One byte over the default cap is the smallest reply that has to be refused.
    constexpr std::size_t bytes = default_largest_reply_bytes + 1;
    RequestOptions options;
    // With a Content-Length the size is known before the body comes; a chunked reply shows it only
    // as the bytes arrive, so both ways are tried.
    options.params = {{"bytes", std::to_string(bytes)}, {"announced", GetParam().announced ? "1" : "0"}};
    try {
        (void)session.get(service + "/test/large", options);
        FAIL() << "a reply over the cap was taken";
    } catch (const InvalidValueError& error) {
        EXPECT_EQ(error.what(),
            "The reply is larger than the limit of " + std::to_string(default_largest_reply_bytes)
                + " bytes");
    }

    // A cap equal to the size is enough: the limit itself is still allowed.
    options.largest_reply_bytes = bytes;
    EXPECT_EQ(session.get(service + "/test/large", options).body.size(), bytes);
    EXPECT_EQ(session.get(service + "/test/echo").status, 200);
}

INSTANTIATE_TEST_SUITE_P(Forms, LargeReply,
    testing::Values(LargeReplyCase{"WithLength", true}, LargeReplyCase{"Chunked", false}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

} // namespace
} // namespace talvero::http
