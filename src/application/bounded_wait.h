#pragma once

#include <QThread>

#include <chrono>

namespace talvero::application {

// How long the GUI thread waits for a worker thread to end.
inline constexpr std::chrono::seconds worker_end_wait{10};

// Waits for `thread` to end, at most `bound`; logs at error level and
// returns false when the bound ran out.
bool wait_for_end(QThread& thread, const char* what, std::chrono::milliseconds bound = worker_end_wait);

} // namespace talvero::application
