#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <thread>

namespace talvero::test {

// A TCP relay on loopback in front of a stand-in service, on threads of its
// own. It passes the bytes both ways; while stalled it holds every connection,
// new and kept-alive alike, and passes nothing: a service that accepts and
// never answers. Released, the held connections go on where they stopped.
// While refusing it ends every connection at once: a service that is down.
class StallingRelay {
public:
    explicit StallingRelay(std::uint16_t upstream_port);
    ~StallingRelay();
    StallingRelay(const StallingRelay&) = delete;
    StallingRelay& operator=(const StallingRelay&) = delete;
    StallingRelay(StallingRelay&&) = delete;
    StallingRelay& operator=(StallingRelay&&) = delete;

    [[nodiscard]] std::uint16_t port() const noexcept { return port_; }
    void stall() noexcept;
    void refuse() noexcept { refusing_ = true; }
    void release() noexcept
    {
        stalled_ = false;
        refusing_ = false;
    }
    // Whether a client has sent bytes that the stall holds back.
    [[nodiscard]] bool holds_a_request() const noexcept { return holding_; }

private:
    void accept_loop();
    void relay(int client);

    std::uint16_t upstream_port_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stalled_ = false;
    std::atomic<bool> refusing_ = false;
    std::atomic<bool> holding_ = false;
    std::atomic<bool> ending_ = false;
    std::mutex threads_mutex_;
    std::list<std::thread> connections_; // guarded by threads_mutex_
    std::thread acceptor_;
};

} // namespace talvero::test
