// Starts a program on the X display named by DISPLAY, ROUNDS times, and
// prints for each run one JSON line: the time from exec to the first
// top-level window of that process being mapped, and its resident memory
// once it has settled (no change for half a second, at most 5 s after the
// window appeared). Each run is ended with SIGTERM.
//   window_start_timer LABEL ROUNDS PROGRAM [ARGUMENT...]
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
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

long settled_resident_kb(pid_t pid)
{
    const auto give_up = Clock::now() + std::chrono::seconds(5);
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
    if (argc < 4) {
        std::cerr << "usage: window_start_timer LABEL ROUNDS PROGRAM [ARGUMENT...]\n";
        return 2;
    }
    const std::string label = argv[1];
    const int rounds = std::stoi(argv[2]);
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
        const auto mapped_ms = run_once(display, argv + 3, child);
        if (mapped_ms) {
            const long rss_kb = settled_resident_kb(child);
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
