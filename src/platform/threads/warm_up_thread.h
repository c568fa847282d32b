#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace talvero::platform {

// Runs `work` once, on a thread of its own named `name`, so that the thread
// that asks for it never waits for it. A failure of `work` is written to
// the error output as "<what> failed: <text>". Destruction waits for the
// work when it still runs.
class WarmUpThread {
public:
    WarmUpThread(std::string name, std::string what, std::function<void()> work);
    ~WarmUpThread() = default;
    WarmUpThread(const WarmUpThread&) = delete;
    WarmUpThread& operator=(const WarmUpThread&) = delete;
    WarmUpThread(WarmUpThread&&) = delete;
    WarmUpThread& operator=(WarmUpThread&&) = delete;

    // True once the work has ended, failed or not.
    [[nodiscard]] bool finished() const noexcept { return finished_.load(); }

private:
    std::atomic<bool> finished_{false};
    std::jthread thread_;
};

} // namespace talvero::platform
