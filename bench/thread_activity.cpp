/*
 * Reads CPU time and voluntary context switches of this process's threads from /proc/self/task and
 * subtracts two such readings. A reading adds up what the two helpers parse for each thread, so
 * threads sharing a name share one entry. The kernel's figures are running totals, so a caller
 * needs a reading before and one after the span it measures.
 */
#include "thread_activity.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace talvero::bench {

namespace {

// utime and stime of a /proc/.../stat line, in seconds.
double cpu_seconds_of(const std::filesystem::path& stat_file)
{
    std::ifstream stat(stat_file);
    std::string line;
    std::getline(stat, line);
    // The name in parentheses may hold blanks: the fields start after ") ".
    const auto after_name = line.rfind(") ");
    // A file that could not be read leaves the line empty and ends here as zero.
    if (after_name == std::string::npos) {
        return 0.0;
    }
    std::istringstream fields(line.substr(after_name + 2));
    std::string skipped;
    // The text now starts at field 3, so skipping fields 3 to 13 leaves utime (14) and stime (15)
    // next.
    for (int field = 3; field < 14; ++field) {
        fields >> skipped;
    }
    long long user_ticks = 0;
    long long system_ticks = 0;
    fields >> user_ticks >> system_ticks;
    return static_cast<double>(user_ticks + system_ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long long voluntary_switches_of(const std::filesystem::path& status_file)
{
    std::ifstream status(status_file);
    long long switches = 0;
    std::string key;
    // Whole words are compared, so the nonvoluntary_ctxt_switches line does not match.
    while (status >> key) {
        long long value = 0;
        if (key == "voluntary_ctxt_switches:") {
            status >> value;
            switches += value;
        }
    }
    return switches;
}

} // namespace

ThreadActivity thread_activity_now()
{
    ThreadActivity activity;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        auto& use = activity[name];
        use.cpu_s += cpu_seconds_of(task.path() / "stat");
        use.wakeups += voluntary_switches_of(task.path() / "status");
    }
    return activity;
}

ThreadActivity thread_activity_between(const ThreadActivity& before, const ThreadActivity& after)
{
    ThreadActivity difference;
    // A name missing from the first reading counts from zero; one missing from the second is
    // dropped.
    for (const auto& [name, use] : after) {
        const auto earlier = before.find(name);
        const ThreadUse base = earlier != before.end() ? earlier->second : ThreadUse{};
        // A thread of that name that ended in between can make it negative.
        difference[name]
            = ThreadUse{std::max(0.0, use.cpu_s - base.cpu_s), std::max(0LL, use.wakeups - base.wakeups)};
    }
    return difference;
}

} // namespace talvero::bench
