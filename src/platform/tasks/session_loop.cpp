#include "platform/tasks/session_loop.h"

#include "common/exceptions.h"
#include "platform/tasks/handover.h"

#include <fmt/format.h>

#include <QEventLoop>
#include <QMetaObject>
#include <QObject>

#include <exception>
#include <future>
#include <memory>

namespace talvero::platform {

namespace {

// Runs the last step, ends the loop after the current step and hands the
// step's outcome over.
QCoro::Task<> settle(
    SessionLoop::LastStep last_step, std::shared_ptr<std::promise<void>> outcome, QEventLoop* loop)
{
    std::exception_ptr failure;
    try {
        QCoro::Task<> step = last_step();
        co_await step;
    } catch (...) {
        failure = std::current_exception();
    }
    QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
    if (failure) {
        outcome->set_exception(failure);
    } else {
        outcome->set_value();
    }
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

void SessionLoop::stop(const LastStep& last_step, std::chrono::milliseconds wait_limit)
{
    auto outcome = std::make_shared<std::promise<void>>();
    auto finished = outcome->get_future();
    {
        const std::scoped_lock lock(mutex_);
        if (loop_ == nullptr) {
            stop_before_run_ = armed_;
            return;
        }
        QMetaObject::invokeMethod(context_,
            HandedOver([last_step, outcome, loop = loop_] { settle(last_step, outcome, loop); }),
            Qt::QueuedConnection);
    }
    if (finished.wait_for(wait_limit) == std::future_status::timeout) {
        // The step is left behind; the session still has to end.
        const std::scoped_lock lock(mutex_);
        if (loop_ != nullptr) {
            QMetaObject::invokeMethod(loop_, &QEventLoop::quit, Qt::QueuedConnection);
        }
        throw TimeoutError(
            fmt::format("The session's last step did not end within {} ms", wait_limit.count()));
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
