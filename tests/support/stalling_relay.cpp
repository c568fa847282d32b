/*
 * Forwards TCP connections from a loopback port to an upstream port, and can stop forwarding while
 * the sockets stay open. One thread accepts clients, and each client gets a thread that connects
 * upstream and copies bytes both ways. Flags steer these loops, whose polls time out after 10 ms
 * so that the flags are looked at again even when no data comes.
 */
#include "stalling_relay.h"

#include <array>
#include <chrono>
#include <stdexcept>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace talvero::test {

namespace {

constexpr int poll_period_ms = 10;

sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A socket address as the socket calls take it.
// NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
sockaddr* as_socket_address(sockaddr_in& address)
{
    return reinterpret_cast<sockaddr*>(&address);
}

// Moves what `from` has to `to`; false when `from` ended or failed.
bool pass(int from, int to)
{
    std::array<char, 16384> buffer{};
    const ssize_t got = ::recv(from, buffer.data(), buffer.size(), 0);
    if (got <= 0) {
        return false;
    }
    // send may take only part of the data, so the rest is offered again. MSG_NOSIGNAL makes a
    // closed peer an error here instead of a SIGPIPE that would end the process.
    for (ssize_t sent = 0; sent < got;) {
        const ssize_t written
            = ::send(to, buffer.data() + sent, static_cast<std::size_t>(got - sent), MSG_NOSIGNAL);
        if (written <= 0) {
            return false;
        }
        sent += written;
    }
    return true;
}

} // namespace

StallingRelay::StallingRelay(std::uint16_t upstream_port)
    : upstream_port_(upstream_port)
    , listener_(::socket(AF_INET, SOCK_STREAM, 0))
{
    // Port 0 lets the system choose a free port; getsockname then writes the chosen one into
    // `address`.
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, as_socket_address(address), sizeof address) != 0
        || ::listen(listener_, 64) != 0
        || ::getsockname(listener_, as_socket_address(address), &length) != 0) {
        throw std::runtime_error("the relay cannot listen on loopback");
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
}

StallingRelay::~StallingRelay()
{
    ending_ = true;
    // The accepting thread adds to connections_, so it must have ended before the loop below walks
    // them.
    acceptor_.join();
    for (std::thread& connection : connections_) {
        connection.join();
    }
    ::close(listener_);
}

void StallingRelay::stall() noexcept
{
    // Cleared before the stall begins: in the other order, a relay thread could see the stall and
    // set holding_, and this line would wipe that out.
    holding_ = false;
    stalled_ = true;
}

void StallingRelay::accept_loop()
{
    while (!ending_) {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, poll_period_ms) <= 0) {
            continue;
        }
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) {
            continue;
        }
        const std::scoped_lock lock(threads_mutex_);
        connections_.emplace_back([this, client] { relay(client); });
    }
}

void StallingRelay::relay(int client)
{
    int upstream = -1;
    bool open = true;
    while (open && !ending_ && !refusing_) {
        if (stalled_) {
            pollfd waiting{client, POLLIN, 0};
            // The data is noticed but not read, so it stays in the client's socket during the
            // stall.
            if (::poll(&waiting, 1, poll_period_ms) > 0) {
                holding_ = true;
            }
            continue;
        }
        // The upstream connection is made on the first pass outside a stall, so a client that
        // arrives during one is accepted but does not reach upstream yet. If connecting fails, the
        // client is closed.
        if (upstream < 0) {
            upstream = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address = loopback(upstream_port_);
            if (upstream < 0 || ::connect(upstream, as_socket_address(address), sizeof address) != 0) {
                break;
            }
        }
        std::array<pollfd, 2> waiting{pollfd{client, POLLIN, 0}, pollfd{upstream, POLLIN, 0}};
        // A stall that came during the wait holds what the wait saw.
        if (::poll(waiting.data(), waiting.size(), poll_period_ms) <= 0 || stalled_) {
            continue;
        }
        // Any event counts, not just POLLIN: after a hangup or an error, recv in pass() returns
        // zero or less, which ends the loop.
        if (waiting[0].revents != 0) {
            open = pass(client, upstream);
        }
        if (open && waiting[1].revents != 0) {
            open = pass(upstream, client);
        }
    }
    if (upstream >= 0) {
        ::close(upstream);
    }
    ::close(client);
}

} // namespace talvero::test
