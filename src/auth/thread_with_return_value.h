#pragma once

#include "platform/tasks/handover.h"

#include <QThread>

#include <exception>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

namespace talvero::auth {

// A named thread that runs a target, keeps its result and hands it to a
// callback on the same thread. A failing target ends the thread: the failure
// is written to the error output, the callback is not called and join gives
// no value. Nothing escapes the thread's entry.
template <class Result> class ThreadWithReturnValue : public QThread {
public:
    using Target = std::function<Result()>;
    using Callback = std::function<void(const Result&)>;
    // Makes a target that blocks return soon, e.g. by ending a wait.
    using Cancel = std::function<void()>;

    // `cancel`, when given, is called when the thread is destroyed while it
    // runs, so that an owner that goes away does not wait out the target.
    ThreadWithReturnValue(
        Target target, std::optional<Callback> callback, const QString& name, Cancel cancel = {})
        : target_(std::move(target))
        , _callback(std::move(callback))
        , cancel_(std::move(cancel))
    {
        setObjectName(name);
    }

    ~ThreadWithReturnValue() override
    {
        if (isRunning()) {
            cancel();
        }
        wait();
    }
    ThreadWithReturnValue(const ThreadWithReturnValue&) = delete;
    ThreadWithReturnValue& operator=(const ThreadWithReturnValue&) = delete;
    ThreadWithReturnValue(ThreadWithReturnValue&&) = delete;
    ThreadWithReturnValue& operator=(ThreadWithReturnValue&&) = delete;

    // Calls the cancel, when one was given; for an owner that gives up on
    // the target and then waits for the thread with a bound of its own.
    void cancel() noexcept
    {
        if (!cancel_) {
            return;
        }
        try {
            cancel_();
        } catch (const std::exception& error) {
            report(error.what());
        } catch (...) {
            report("unknown failure");
        }
    }

    // Waits for the thread without a time-out; the target's result, or no
    // value when it failed.
    std::optional<Result> join()
    {
        wait();
        // wait() orders the result by a lock inside Qt that ThreadSanitizer
        // does not see when wait() returns by its fast path.
        platform::handover_acquire(&_return);
        return _return;
    }

protected:
    void run() override
    {
        try {
            _return = target_();
            if (_callback) {
                (*_callback)(*_return);
            }
        } catch (const std::exception& error) {
            report(error.what());
        } catch (...) {
            report("unknown failure");
        }
        platform::handover_release(&_return);
    }

private:
    void report(const char* what) const
    {
        std::cerr << "Exception in thread " << objectName().toStdString() << ": " << what << std::endl;
    }

    Target target_;
    std::optional<Callback> _callback;
    Cancel cancel_;
    std::optional<Result> _return;
};

} // namespace talvero::auth
