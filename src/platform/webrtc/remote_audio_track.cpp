/*
 * Queues decoded frames between the peer connection, which calls deliver() and end(), and a
 * consumer awaiting next_frame(). Both sides meet in the frame queue and the end reason, and each
 * change wakes the waiting consumers to look again.
 */
#include "platform/webrtc/remote_audio_track.h"

namespace talvero::webrtc {

std::string_view to_string(TrackEndReason reason)
{
    switch (reason) {
    case TrackEndReason::closed_locally: return "closed";
    case TrackEndReason::bye_from_peer: return "bye";
    case TrackEndReason::timed_out: return "timeout";
    case TrackEndReason::connection_failed: return "connection failed";
    }
    return "unknown";
}

RemoteAudioTrack::RemoteAudioTrack(QObject* parent)
    : QObject(parent)
{
}

// A consumer still waiting resumes with TrackEndedError rather than never.
RemoteAudioTrack::~RemoteAudioTrack()
{
    end(TrackEndReason::closed_locally);
}

QCoro::Task<AudioFrame> RemoteAudioTrack::next_frame()
{
    // The queue is checked before the end reason, so frames queued before the end are still handed
    // out. A loop, because another consumer may have taken the frame by the time this one resumes.
    while (frames_.empty()) {
        if (has_ended()) {
            throw TrackEndedError("Track ended (" + std::string(to_string(*end_reason_)) + ")");
        }
        co_await changed_.wait();
    }
    AudioFrame frame = std::move(frames_.front());
    frames_.pop_front();
    co_return frame;
}

void RemoteAudioTrack::deliver(AudioFrame frame)
{
    if (has_ended()) {
        return;
    }
    // With 500 frames waiting, the oldest goes and the new one makes it 500 again.
    if (frames_.size() == max_pending_frames) {
        frames_.pop_front();
    }
    frames_.push_back(std::move(frame));
    changed_.notify_all();
}

void RemoteAudioTrack::end(TrackEndReason reason)
{
    if (has_ended()) {
        return;
    }
    // Set before the signal, so that a handler sees has_ended() as true and a nested end() returns
    // at once; the first reason stays.
    end_reason_ = reason;
    Q_EMIT ended(reason);
    changed_.notify_all();
}

} // namespace talvero::webrtc
