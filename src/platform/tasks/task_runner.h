#pragma once

#include <QObject>
#include <QThreadPool>

#include <QCoroTask>

#include <concepts>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace talvero::platform {

// Resumes, on the runner's thread, the operations whose blocking calls have
// ended. Woken by name through Qt's event queue, so that nothing allocated
// on a pool thread is read on the runner's thread except through the
// runner's own lock.
class TaskResumer final : public QObject {
    Q_OBJECT

public:
    explicit TaskResumer(std::function<void()> drain)
        : drain_(std::move(drain))
    {
    }

public Q_SLOTS:
    void drain() { drain_(); }

private:
    std::function<void()> drain_;
};

// Thrown into an operation whose blocking call the runner dropped at close:
// it unwinds the operation without running the rest of it. Not derived from
// std::exception, so that only an operation's outermost guard sees it.
struct CallDropped { };

// Runs asynchronous operations on the event loop of the thread that created
// it (the GUI thread). An operation is a coroutine: its first step runs at
// once in the caller, each blocking call that it awaits through call() runs
// on a pool of one thread per processor, and the operation resumes on the
// runner's thread after it. close() waits for the calls under way and drops
// those not started.
class TaskRunner final {
public:
    TaskRunner();
    TaskRunner(const TaskRunner&) = delete;
    TaskRunner& operator=(const TaskRunner&) = delete;
    TaskRunner(TaskRunner&&) = delete;
    TaskRunner& operator=(TaskRunner&&) = delete;
    ~TaskRunner();

    template <typename Result> class Call;

    // The blocking `work` on the pool; co_await gives its result or rethrows
    // its failure on the runner's thread.
    template <std::invocable Work> [[nodiscard]] Call<std::invoke_result_t<Work>> call(Work work)
    {
        return Call<std::invoke_result_t<Work>>(*this, std::move(work));
    }

    // Starts the operation now and returns once it first waits. A failure
    // that escapes the operation is written to the error output.
    void start(const std::function<QCoro::Task<>()>& operation);

    // A plain callable for a signal connection: each call starts the
    // operation with the signal's arguments (taken by value: the operation
    // outlives the call).
    template <typename Operation> class Bound;
    template <typename Operation> [[nodiscard]] Bound<Operation> bind(Operation operation)
    {
        return Bound<Operation>(*this, std::move(operation));
    }

    // Waits for the blocking calls under way, resumes their operations, and
    // drops the calls not started (their operations see CallDropped). Later
    // calls are dropped at once. Call it while the objects that the
    // operations use still live.
    void close();

    [[nodiscard]] bool is_closed() const;
    [[nodiscard]] int thread_count() const { return pool_.maxThreadCount(); }

private:
    // One blocking call, shared between the pool and the runner's thread.
    struct Pending {
        enum class State { queued, running, done, dropped };

        std::function<void()> work;
        std::coroutine_handle<> waiter;
        State state = State::queued; // guarded by the runner's mutex_
    };

    void submit(const std::shared_ptr<Pending>& pending);
    void run_on_pool(const std::shared_ptr<Pending>& pending);
    // Queues a call whose operation can go on; call with mutex_ held.
    void make_ready(const std::shared_ptr<Pending>& pending);
    void drain_ready();
    void resume(const std::shared_ptr<Pending>& pending);

    mutable std::mutex mutex_;
    QThreadPool pool_;
    TaskResumer resumer_{[this] { drain_ready(); }}; // lives in the runner's thread
    std::vector<std::shared_ptr<Pending>> ready_; // guarded by mutex_
    bool closed_ = false; // guarded by mutex_
    std::vector<std::shared_ptr<Pending>> calls_; // not yet resumed; guarded by mutex_
};

template <typename Operation> class TaskRunner::Bound {
public:
    Bound(TaskRunner& runner, Operation operation)
        : runner_(&runner)
        , operation_(std::move(operation))
    {
    }

    template <typename... Arguments>
    requires std::invocable<const Operation&, Arguments...>
    void operator()(Arguments... arguments) const
    {
        runner_->start([this, &arguments...] { return operation_(arguments...); });
    }

private:
    TaskRunner* runner_;
    Operation operation_;
};

template <typename Result> class TaskRunner::Call {
public:
    template <typename Work>
    Call(TaskRunner& runner, Work work)
        : runner_(&runner)
        , pending_(std::make_shared<Pending>())
        , outcome_(std::make_shared<Outcome>())
    {
        pending_->work = [outcome = outcome_, work = std::move(work)]() mutable {
            try {
                if constexpr (std::is_void_v<Result>) {
                    work();
                } else {
                    outcome->result.emplace(work());
                }
            } catch (...) {
                outcome->failure = std::current_exception();
            }
        };
    }

    [[nodiscard]] bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiter)
    {
        pending_->waiter = waiter;
        runner_->submit(pending_);
    }

    Result await_resume()
    {
        if (pending_->state == Pending::State::dropped) {
            throw CallDropped{};
        }
        if (outcome_->failure) {
            std::rethrow_exception(outcome_->failure);
        }
        if constexpr (!std::is_void_v<Result>) {
            return std::move(*outcome_->result);
        }
    }

private:
    struct Outcome {
        std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> result;
        std::exception_ptr failure;
    };

    TaskRunner* runner_;
    std::shared_ptr<Pending> pending_;
    std::shared_ptr<Outcome> outcome_;
};

} // namespace talvero::platform
