#pragma once

#include <string_view>
#include <type_traits>
#include <utility>

namespace talvero {

// Writes the failure being handled (inside a catch block) to the error
// output as "<where> failed: <text>". Never throws.
void write_current_failure(std::string_view where) noexcept;

// Runs `body` where no exception may pass: a C library's callback, the
// entry of a thread. A failure is written to the error output and
// `on_failure` returned in place of the body's result.
template <typename Body, typename Result = std::invoke_result_t<Body>>
requires(!std::is_void_v<Result>) Result
    at_failure_boundary(std::string_view where, Result on_failure, Body&& body)
noexcept
{
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        write_current_failure(where);
        return on_failure;
    }
}

template <typename Body>
requires std::is_void_v<std::invoke_result_t<Body>>
void at_failure_boundary(std::string_view where, Body&& body) noexcept
{
    try {
        std::forward<Body>(body)();
    } catch (...) {
        write_current_failure(where);
    }
}

} // namespace talvero
