#pragma once

#include <map>
#include <string>

namespace talvero::bench {

// CPU time and wake-ups of this process's threads, summed by thread name,
// from /proc/self/task. Wake-ups are the voluntary context switches: every
// time a thread waited and was woken again (preemptions, which grow with the
// machine's load rather than with our work, are left out).
struct ThreadUse {
    double cpu_s = 0.0;
    long long wakeups = 0;
};
using ThreadActivity = std::map<std::string, ThreadUse>;

[[nodiscard]] ThreadActivity thread_activity_now();

// What each thread name did between two readings (threads that ended in
// between are not counted).
[[nodiscard]] ThreadActivity thread_activity_between(
    const ThreadActivity& before, const ThreadActivity& after);

} // namespace talvero::bench
