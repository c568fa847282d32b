#include "platform/tasks/task_runner.h"

#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <iostream>

namespace talvero::platform {

namespace {

// The operation's outermost frame: nothing that it throws goes further.
QCoro::Task<> guarded(std::function<QCoro::Task<>()> operation)
{
    try {
        co_await operation();
    } catch (const CallDropped&) {
        // The runner closed under it: the operation just ends.
    } catch (const std::exception& error) {
        std::cerr << "Exception in task: " << error.what() << std::endl;
    } catch (...) {
        std::cerr << "Exception in task: unknown failure" << std::endl;
    }
}

} // namespace

TaskRunner::TaskRunner()
{
    pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

TaskRunner::~TaskRunner()
{
    close();
}

// Operations start on a runner: part of its interface, though no member is read.
// NOLINTNEXTLINE(readability-convert-member-functions-to-static)
void TaskRunner::start(const std::function<QCoro::Task<>()>& operation)
{
    // Not awaited: the guard's frame frees itself when the operation ends.
    guarded(operation);
}

void TaskRunner::submit(const std::shared_ptr<Pending>& pending)
{
    {
        const std::scoped_lock lock(mutex_);
        calls_.push_back(pending);
        if (closed_) {
            pending->state = Pending::State::dropped;
            make_ready(pending);
            return;
        }
    }
    pool_.start([this, pending] { run_on_pool(pending); });
}

void TaskRunner::run_on_pool(const std::shared_ptr<Pending>& pending)
{
    {
        const std::scoped_lock lock(mutex_);
        if (pending->state != Pending::State::queued) {
            return;
        }
        pending->state = Pending::State::running;
    }
    pending->work();
    const std::scoped_lock lock(mutex_);
    pending->state = Pending::State::done;
    make_ready(pending);
}

void TaskRunner::make_ready(const std::shared_ptr<Pending>& pending)
{
    ready_.push_back(pending);
    QMetaObject::invokeMethod(&resumer_, "drain", Qt::QueuedConnection);
}

void TaskRunner::drain_ready()
{
    for (;;) {
        std::shared_ptr<Pending> next;
        {
            const std::scoped_lock lock(mutex_);
            if (ready_.empty()) {
                return;
            }
            next = ready_.front();
            ready_.erase(ready_.begin());
        }
        resume(next);
    }
}

void TaskRunner::resume(const std::shared_ptr<Pending>& pending)
{
    {
        const std::scoped_lock lock(mutex_);
        const auto found = std::find(calls_.begin(), calls_.end(), pending);
        if (found == calls_.end()) {
            return; // close() resumed it already
        }
        calls_.erase(found);
    }
    pending->waiter.resume();
}

bool TaskRunner::is_closed() const
{
    const std::scoped_lock lock(mutex_);
    return closed_;
}

void TaskRunner::close()
{
    {
        const std::scoped_lock lock(mutex_);
        closed_ = true;
        for (const auto& pending : calls_) {
            if (pending->state == Pending::State::queued) {
                pending->state = Pending::State::dropped;
            }
        }
    }
    pool_.clear();
    pool_.waitForDone();
    // Every call is now done or dropped; a resumed operation that calls
    // again is dropped at once and queues its own resumption here.
    for (;;) {
        std::shared_ptr<Pending> next;
        {
            const std::scoped_lock lock(mutex_);
            if (calls_.empty()) {
                break;
            }
            next = calls_.front();
        }
        resume(next);
    }
}

} // namespace talvero::platform
