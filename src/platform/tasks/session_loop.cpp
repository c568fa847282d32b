#include "platform/tasks/session_loop.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QObject>

#include <exception>
#include <future>
#include <memory>

namespace talvero::platform {

namespace {

// Runs `coroutine` to its end and hands its outcome to `outcome`.
QCoro::Task<> settle(std::function<QCoro::Task<>()> coroutine, std::shared_ptr<std::promise<void>> outcome)
{
    try {
        co_await coroutine();
        outcome->set_value();
    } catch (...) {
        outcome->set_exception(std::current_exception());
    }
}

} // namespace

void SessionLoop::run(const std::function<void()>& first_step)
{
    QEventLoop loop;
    QObject context;
    {
        const std::scoped_lock lock(mutex_);
        loop_ = &loop;
        context_ = &context;
    }
    QMetaObject::invokeMethod(&context, first_step, Qt::QueuedConnection);
    loop.exec();
    const std::scoped_lock lock(mutex_);
    loop_ = nullptr;
    context_ = nullptr;
    // Work posted but not run yet goes with `context`.
}

bool SessionLoop::is_running() const
{
    const std::scoped_lock lock(mutex_);
    return loop_ != nullptr;
}

bool SessionLoop::post(std::function<void()> work)
{
    const std::scoped_lock lock(mutex_);
    if (context_ == nullptr) {
        return false;
    }
    return QMetaObject::invokeMethod(context_, std::move(work), Qt::QueuedConnection);
}

bool SessionLoop::call_and_wait(std::function<QCoro::Task<>()> coroutine)
{
    auto outcome = std::make_shared<std::promise<void>>();
    auto finished = outcome->get_future();
    if (!post([coroutine = std::move(coroutine), outcome]() mutable {
            settle(std::move(coroutine), outcome);
        })) {
        return false;
    }
    finished.get();
    return true;
}

void SessionLoop::request_stop()
{
    const std::scoped_lock lock(mutex_);
    if (loop_ != nullptr) {
        QMetaObject::invokeMethod(
            context_, [loop = loop_] { loop->quit(); }, Qt::QueuedConnection);
    }
}

} // namespace talvero::platform
