#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace talvero::audio {

// A queue behind a handle that can be replaced by a new, empty queue while one
// real-time reader (an audio callback) keeps using it. The reader never locks,
// allocates or frees: it announces the queue it uses (a hazard pointer), and a
// replacement waits until the reader has let go of the old queue before it
// hands it back. The other users (producers, waiting consumers) are not real
// time: they reach the queue under a lock or through shared ownership.
template <class Queue> class SwappableQueue {
public:
    explicit SwappableQueue(std::shared_ptr<Queue> initial)
        : current_(std::move(initial))
        , published_(current_.get())
    {
    }

    // Real-time side: runs `use` on the current queue, which stays alive until
    // it returns. Only one thread at a time may call this.
    template <class Use> void use_realtime(Use&& use) noexcept
    {
        Queue* queue = published_.load();
        for (;;) {
            in_use_.store(queue);
            Queue* const again = published_.load();
            if (again == queue) {
                break;
            }
            queue = again;
        }
        std::forward<Use>(use)(*queue);
        in_use_.store(nullptr);
    }

    // Runs `use` on the current queue with replacements held off.
    template <class Use> decltype(auto) with_current(Use&& use)
    {
        const std::lock_guard lock(mutex_);
        return std::forward<Use>(use)(*current_);
    }

    // Shared ownership of the current queue, for a consumer that waits on it.
    [[nodiscard]] std::shared_ptr<Queue> current() const
    {
        const std::lock_guard lock(mutex_);
        return current_;
    }

    // Puts `fresh` in place and returns the old queue once the real-time side
    // no longer uses it.
    std::shared_ptr<Queue> renew(std::shared_ptr<Queue> fresh)
    {
        std::shared_ptr<Queue> old;
        {
            const std::lock_guard lock(mutex_);
            old = std::exchange(current_, std::move(fresh));
            published_.store(current_.get());
        }
        while (in_use_.load() == old.get()) {
            std::this_thread::yield();
        }
        return old;
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<Queue> current_;
    std::atomic<Queue*> published_;
    std::atomic<Queue*> in_use_{nullptr};
};

} // namespace talvero::audio
