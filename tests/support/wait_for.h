#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

namespace talvero::test {

// Runs a coroutine to its end in a nested event loop and returns its result,
// rethrowing its failure (QCoro::waitFor alone never returns from a failing
// coroutine).
template <class T> T wait_for(QCoro::Task<T> task)
{
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor([](QCoro::Task<T> inner, std::exception_ptr& out) -> QCoro::Task<> {
            try {
                co_await inner;
            } catch (...) {
                out = std::current_exception();
            }
        }(std::move(task), failure));
        if (failure) {
            std::rethrow_exception(failure);
        }
    } else {
        std::optional<T> result;
        QCoro::waitFor(
            [](QCoro::Task<T> inner, std::optional<T>& value, std::exception_ptr& out) -> QCoro::Task<> {
                try {
                    value = co_await inner;
                } catch (...) {
                    out = std::current_exception();
                }
            }(std::move(task), result, failure));
        if (failure) {
            std::rethrow_exception(failure);
        }
        return std::move(*result);
    }
}

} // namespace talvero::test
