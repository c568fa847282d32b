#include "process_resources.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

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

void reset_peak_resident_memory()
{
    std::ofstream clear_refs("/proc/self/clear_refs");
    clear_refs << "5\n";
    if (!clear_refs.flush()) {
        throw std::runtime_error("cannot reset the peak resident memory");
    }
}

} // namespace talvero::test
