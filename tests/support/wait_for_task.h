#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace talvero::test {

// Runs this thread's event loop until the task has finished and returns its
// result or rethrows its failure; std::runtime_error after `timeout`.
// (QCoro::waitFor never returns when the task fails; QTest::qWaitFor
// sleeps 10 ms between its passes over the events, which every step of a
// task would wait out.)
template <typename T>
T wait_for(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(60))
{
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::optional<Stored> result;
    std::exception_ptr failure;
    bool done = false;
    QEventLoop loop;
    const auto run = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                result = true;
            } else {
                result = co_await task;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto runner = run();
    if (!done) {
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!done) {
        throw std::runtime_error("the task did not finish in time");
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*result);
    }
}

} // namespace talvero::test
