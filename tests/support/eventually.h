#pragma once

#include <chrono>
#include <thread>

namespace talvero::test {

// Asks `condition` until it holds, a few milliseconds apart; false once
// `limit` has passed without it. It runs on the caller's thread and
// processes no events: for a condition that needs this thread's event loop,
// QTest::qWaitFor.
template <typename Condition>
[[nodiscard]] bool eventually(Condition condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace talvero::test
