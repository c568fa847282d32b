#pragma once

#include <QThread>

#include <chrono>

namespace talvero::application {

// How long the GUI thread waits for a worker thread to end.
inline constexpr std::chrono::seconds worker_end_wait{10};

// Waits for `thread` to end, at most `worker_end_wait`; logs at error level
// and returns false when the bound ran out.
bool wait_for_end(QThread& thread, const char* what);

} // namespace talvero::application
