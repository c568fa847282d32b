#pragma once

#include "platform/tasks/handover.h"

#include <QMetaObject>

#include <glib.h>

#include <memory>
#include <mutex>

namespace talvero::webrtc {

// Hands events from GStreamer's threads to a QObject in its own thread,
// queued: an event is a copyable callable taking the receiver, run there.
// The receiver detaches before it is destroyed; events posted after that
// are dropped, and those still queued die with the receiver.
template <typename Receiver> class EventRelay {
public:
    explicit EventRelay(Receiver* receiver)
        : receiver_(receiver)
    {
    }

    template <typename Event> void post(Event event)
    {
        const std::scoped_lock lock(mutex_);
        if (receiver_ != nullptr) {
            QMetaObject::invokeMethod(receiver_,
                platform::HandedOver([receiver = receiver_, event]() { event(*receiver); }),
                Qt::QueuedConnection);
        }
    }

    void detach()
    {
        const std::scoped_lock lock(mutex_);
        receiver_ = nullptr;
    }

private:
    std::mutex mutex_;
    Receiver* receiver_;
};

// The user data of one GStreamer callback registration: a reference on the
// relay, so that it outlives the last callback; GLib releases it with
// release_relay_reference.
template <typename Receiver> gpointer new_relay_reference(const std::shared_ptr<EventRelay<Receiver>>& relay)
{
    return new std::shared_ptr<EventRelay<Receiver>>(relay);
}

template <typename Receiver> void release_relay_reference(gpointer data) noexcept
{
    delete static_cast<std::shared_ptr<EventRelay<Receiver>>*>(data);
}

template <typename Receiver> const std::shared_ptr<EventRelay<Receiver>>& relay_of(gpointer data) noexcept
{
    return *static_cast<std::shared_ptr<EventRelay<Receiver>>*>(data);
}

} // namespace talvero::webrtc
