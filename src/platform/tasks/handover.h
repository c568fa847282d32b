#pragma once

#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace talvero::platform {

#if defined(__SANITIZE_THREAD__)
inline void handover_release(void* address) noexcept
{
    __tsan_release(address);
}
inline void handover_acquire(void* address) noexcept
{
    __tsan_acquire(address);
}
#else
inline void handover_release(void*) noexcept
{
}
inline void handover_acquire(void*) noexcept
{
}
#endif

// A callable posted to another thread's Qt event queue. Qt orders the post
// before the call with futex-based locks of its own, which ThreadSanitizer
// cannot see: it would take every capture for a race. The callable is the
// last thing Qt builds in the queued slot object, so its construction there
// marks the hand-over, and the call on the receiving thread takes it up.
template <typename Callable> class HandedOver {
public:
    explicit HandedOver(Callable callable)
        : callable_(std::move(callable))
    {
        handover_release(this);
    }
    HandedOver(const HandedOver& other)
        : callable_(other.callable_)
    {
        handover_release(this);
    }
    HandedOver(HandedOver&& other) noexcept
        : callable_(std::move(other.callable_))
    {
        handover_release(this);
    }
    HandedOver& operator=(const HandedOver&) = delete;
    HandedOver& operator=(HandedOver&&) = delete;
    ~HandedOver() = default;

    void operator()()
    {
        handover_acquire(this);
        callable_();
    }

private:
    Callable callable_;
};

} // namespace talvero::platform
