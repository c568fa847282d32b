#include "platform/tasks/session_loop.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QObject>

#include <exception>
#include <future>
#include <memory>

namespace talvero::platform {

namespace {

// Runs the last step, hands its outcome over and, when it succeeded, ends
// the loop after the current step.
QCoro::Task<> settle(
    SessionLoop::LastStep last_step, std::shared_ptr<std::promise<void>> outcome, QEventLoop* loop)
{
    try {
        QCoro::Task<> step = last_step();
        co_await step;
    } catch (...) {
        outcome->set_exception(std::current_exception());
        co_return;
    }
    QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
    outcome->set_value();
}

} // namespace

void SessionLoop::arm()
{
    const std::scoped_lock lock(mutex_);
    armed_ = true;
    stop_before_run_ = false;
}

bool SessionLoop::run(const std::function<void()>& first_step)
{
    QEventLoop loop;
    QObject context;
    {
        const std::scoped_lock lock(mutex_);
        armed_ = false;
        if (std::exchange(stop_before_run_, false)) {
            return false;
        }
        loop_ = &loop;
        context_ = &context;
    }
    QMetaObject::invokeMethod(&context, first_step, Qt::QueuedConnection);
    loop.exec();
    const std::scoped_lock lock(mutex_);
    loop_ = nullptr;
    context_ = nullptr;
    return true;
}

bool SessionLoop::is_running() const
{
    const std::scoped_lock lock(mutex_);
    return loop_ != nullptr;
}

void SessionLoop::stop(const LastStep& last_step)
{
    auto outcome = std::make_shared<std::promise<void>>();
    auto finished = outcome->get_future();
    {
        const std::scoped_lock lock(mutex_);
        if (loop_ == nullptr) {
            stop_before_run_ = armed_;
            return;
        }
        QMetaObject::invokeMethod(
            context_, [last_step, outcome, loop = loop_] { settle(last_step, outcome, loop); },
            Qt::QueuedConnection);
    }
    try {
        finished.get();
    } catch (const std::future_error& error) {
        // The loop ended before it got to the last step: nothing is left to stop.
        if (error.code() != std::future_errc::broken_promise) {
            throw;
        }
    }
}

} // namespace talvero::platform
