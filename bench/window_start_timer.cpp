// Starts a program on the X display named by DISPLAY, ROUNDS times, and
// prints for each run one JSON line: the time from exec to the first
// top-level window of that process being mapped, and its resident memory
// once it has settled: each thread named in --after-threads (a comma-separated
// list of thread names) has come and gone, and then the memory has not
// changed for half a second; at most 10 s after the window appeared. A thread
// that works without touching new memory (a key generation, say) would
// otherwise pass for a settled program. Each run is ended with SIGTERM.
//   window_start_timer LABEL ROUNDS [--after-threads NAMES] PROGRAM [ARGUMENT...]
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::optional<long> window_pid(Display* display, Window window)
{
    const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    std::optional<long> pid;
    if (XGetWindowProperty(
            display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &left, &data)
            == Success
        && data != nullptr && items == 1) {
        pid = *reinterpret_cast<const long*>(data);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return pid;
}

long resident_kb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// The names of the process's threads now.
std::set<std::string> thread_names(pid_t pid)
{
    std::set<std::string> names;
    std::error_code failure;
    for (const auto& task :
        std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", failure)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name)) {
            names.insert(name);
        }
    }
    return names;
}

// Follows the threads awaited: true once each of them has been seen and has ended.
class AwaitedThreads {
public:
    explicit AwaitedThreads(std::vector<std::string> names)
        : waiting_(std::move(names))
    {
    }
    bool ended(pid_t pid)
    {
        const std::set<std::string> now = thread_names(pid);
        std::erase_if(waiting_, [&](const std::string& name) {
            const bool running = now.contains(name);
            if (running) {
                seen_.insert(name);
            }
            return !running && seen_.contains(name);
        });
        return waiting_.empty();
    }

private:
    std::vector<std::string> waiting_;
    std::set<std::string> seen_;
};

long settled_resident_kb(pid_t pid, const std::vector<std::string>& after_threads)
{
    const auto give_up = Clock::now() + std::chrono::seconds(10);
    AwaitedThreads awaited(after_threads);
    // Asked often: a thread that lives for tens of milliseconds is seen.
    while (!awaited.ended(pid) && Clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    long last = resident_kb(pid);
    auto unchanged_since = Clock::now();
    while (Clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const long now = resident_kb(pid);
        if (now != last) {
            last = now;
            unchanged_since = Clock::now();
        } else if (Clock::now() - unchanged_since >= std::chrono::milliseconds(500)) {
            break;
        }
    }
    return last;
}

std::vector<std::string> split_names(const std::string& list)
{
    std::vector<std::string> names;
    std::istringstream in(list);
    std::string name;
    while (std::getline(in, name, ',')) {
        if (!name.empty()) {
            names.push_back(name);
        }
    }
    return names;
}

// The milliseconds from exec to the window's mapping, or none within 20 s.
std::optional<double> run_once(Display* display, char** program, pid_t& child)
{
    const auto started = Clock::now();
    child = fork();
    if (child == 0) {
        execvp(program[0], program);
        std::perror("exec");
        _exit(127);
    }
    const auto give_up = started + std::chrono::seconds(20);
    while (Clock::now() < give_up) {
        while (XPending(display) > 0) {
            XEvent event{};
            XNextEvent(display, &event);
            // NOLINTNEXTLINE(cppcoreguidelines-pro-type-union-access): X11 hands events over as a union
            if (event.type == MapNotify && window_pid(display, event.xmap.window) == child) {
                return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    const auto usage = [] {
        std::cerr << "usage: window_start_timer LABEL ROUNDS [--after-threads NAMES] PROGRAM [ARGUMENT...]\n";
        return 2;
    };
    if (argc < 4) {
        return usage();
    }
    const std::string label = argv[1];
    const int rounds = std::stoi(argv[2]);
    int program_at = 3;
    std::vector<std::string> after_threads;
    if (std::string_view(argv[3]) == "--after-threads") {
        if (argc < 6) {
            return usage();
        }
        after_threads = split_names(argv[4]);
        program_at = 5;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::cerr << "window_start_timer: no X display\n";
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    int failures = 0;
    for (int round = 0; round < rounds; ++round) {
        pid_t child = -1;
        const auto mapped_ms = run_once(display, argv + program_at, child);
        if (mapped_ms) {
            const long rss_kb = settled_resident_kb(child, after_threads);
            std::cout << R"({"startup": ")" << label << R"(", "exec_to_mapped_ms": )" << *mapped_ms
                      << R"(, "resident_kb": )" << rss_kb << "}\n"
                      << std::flush;
        } else {
            std::cerr << label << ": no window within 20 s\n";
            ++failures;
        }
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        XSync(display, True); // the windows of the ended run
    }
    XCloseDisplay(display);
    return failures == 0 ? 0 : 1;
}
