#pragma once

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
        : _target(std::move(target))
        , _callback(std::move(callback))
        , _cancel(std::move(cancel))
    {
        setObjectName(name);
    }

    ~ThreadWithReturnValue() override
    {
        if (_cancel && isRunning()) {
            try {
                _cancel();
            } catch (const std::exception& error) {
                report(error.what());
            } catch (...) {
                report("unknown failure");
            }
        }
        wait();
    }
    ThreadWithReturnValue(const ThreadWithReturnValue&) = delete;
    ThreadWithReturnValue& operator=(const ThreadWithReturnValue&) = delete;
    ThreadWithReturnValue(ThreadWithReturnValue&&) = delete;
    ThreadWithReturnValue& operator=(ThreadWithReturnValue&&) = delete;

    // Waits for the thread without a time-out; the target's result, or no
    // value when it failed.
    std::optional<Result> join()
    {
        wait();
        return _return;
    }

protected:
    void run() override
    {
        try {
            _return = _target();
            if (_callback) {
                (*_callback)(*_return);
            }
        } catch (const std::exception& error) {
            report(error.what());
        } catch (...) {
            report("unknown failure");
        }
    }

private:
    void report(const char* what) const
    {
        std::cerr << "Exception in thread " << objectName().toStdString() << ": " << what << std::endl;
    }

    Target _target;
    std::optional<Callback> _callback;
    Cancel _cancel;
    std::optional<Result> _return;
};

} // namespace talvero::auth
