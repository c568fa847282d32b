#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

namespace talvero::test {

// What this process holds right now, from /proc/self.
struct ProcessResources {
    std::size_t threads = 0; // entries of /proc/self/task
    std::size_t open_fds = 0; // entries of /proc/self/fd
    std::size_t resident_kb = 0; // VmRSS
    std::size_t peak_resident_kb = 0; // VmHWM

    [[nodiscard]] static ProcessResources now();
};

// How many of this process's threads bear `name`.
[[nodiscard]] std::size_t threads_named(std::string_view name);

// Whether a file whose path holds `name` is mapped into this process (a
// shared library that it has loaded, say).
[[nodiscard]] bool maps_file(std::string_view name);

// The kernel's id of the calling thread.
[[nodiscard]] int current_thread_id();

// Waits until the thread `thread_id` of this process sleeps in a futex wait
// (a lock, a condition or a semaphore); false after `timeout`.
[[nodiscard]] bool wait_until_thread_blocks(
    int thread_id, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Starts a new peak of the resident memory (VmHWM) from the current VmRSS.
void reset_peak_resident_memory();

} // namespace talvero::test
