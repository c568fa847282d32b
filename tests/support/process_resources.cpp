/*
 * Answers questions about the running process by reading /proc/self anew at each call: counts come
 * from directory entries, sizes and names from lines of text. Nothing is kept between calls, so
 * two snapshots can be compared to see what the code between them gained or released. To watch a
 * thread block, that thread passes on its current_thread_id(), which wait_until_thread_blocks then
 * polls through eventually().
 */
#include "process_resources.h"

#include "eventually.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace talvero::test {

namespace {

std::size_t entries_of(const std::filesystem::path& folder)
{
    const std::filesystem::directory_iterator entries(folder);
    return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
}

// A "Name:   1234 kB" line of /proc/self/status.
std::size_t status_kb(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The colon keeps a name from matching a longer one that begins with it. stoul skips the
        // padding and stops at the unit, so "VmRSS:   1234 kB" gives 1234.
        if (line.starts_with(name + ":")) {
            return std::stoul(line.substr(name.size() + 1));
        }
    }
    throw std::runtime_error("no " + name + " in /proc/self/status");
}

} // namespace

ProcessResources ProcessResources::now()
{
    ProcessResources resources;
    resources.threads = entries_of("/proc/self/task");
    // The directory iterator's own descriptor is open while it counts.
    resources.open_fds = entries_of("/proc/self/fd") - 1;
    resources.resident_kb = status_kb("VmRSS");
    resources.peak_resident_kb = status_kb("VmHWM");
    return resources;
}

std::size_t threads_named(std::string_view name)
{
    std::size_t count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string thread_name;
        // The kernel keeps at most 15 characters of a thread's name, so a longer `name` matches
        // nothing. A thread that ends during the walk fails the read and is not counted.
        if (std::getline(comm, thread_name) && thread_name == name) {
            ++count;
        }
    }
    return count;
}

bool maps_file(std::string_view name)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find(name) != std::string::npos) {
            return true;
        }
    }
    return false;
}

int current_thread_id()
{
    return static_cast<int>(gettid());
}

bool wait_until_thread_blocks(int thread_id, std::chrono::milliseconds timeout)
{
    const std::string wchan_path = "/proc/self/task/" + std::to_string(thread_id) + "/wchan";
    return eventually(
        [&wchan_path] {
            std::ifstream wchan(wchan_path);
            std::string waiting_in;
            return std::getline(wchan, waiting_in) && waiting_in.find("futex_wait") != std::string::npos;
        },
        timeout);
}

void reset_peak_resident_memory()
{
    std::ofstream clear_refs("/proc/self/clear_refs");
    clear_refs << "5\n";
    // The stream buffers the write, so a refusal by the kernel shows only at the flush.
    if (!clear_refs.flush()) {
        throw std::runtime_error("cannot reset the peak resident memory");
    }
}

} // namespace talvero::test
