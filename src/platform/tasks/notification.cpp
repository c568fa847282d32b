#include "platform/tasks/notification.h"

#include <QMetaObject>

#include <utility>

namespace talvero::platform {

Notification::Notification()
{
    timeout_timer_.setSingleShot(true);
    connect(&timeout_timer_, &QTimer::timeout, this, [this] {
        timed_out_ = true;
        resume_waiter();
    });
}

void Notification::Wait::await_suspend(std::coroutine_handle<> waiter)
{
    notification_.waiter_ = waiter;
    notification_.timed_out_ = false;
    if (timeout_.count() >= 0) {
        notification_.timeout_timer_.start(timeout_);
    }
}

void Notification::notify()
{
    QMetaObject::invokeMethod(this, &Notification::resume_waiter, Qt::QueuedConnection);
}

void Notification::resume_waiter()
{
    if (waiter_) {
        timeout_timer_.stop();
        std::exchange(waiter_, {}).resume();
    }
}

} // namespace talvero::platform
