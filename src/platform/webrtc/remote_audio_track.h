#pragma once

#include "platform/webrtc/audio_frame.h"
#include "platform/webrtc/change_notifier.h"

#include <QCoroTask>
#include <QObject>

#include <cstddef>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace talvero::webrtc {

// Why a received track ended.
enum class TrackEndReason { closed_locally, bye_from_peer, timed_out, connection_failed };

[[nodiscard]] std::string_view to_string(TrackEndReason reason);

// next_frame() fails with this once the track has ended and every frame
// received before has been handed out.
class TrackEndedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The audio track that the remote peer sends, as decoded frames. Lives in
// its peer connection's thread; every member is used there only.
class RemoteAudioTrack : public QObject {
    Q_OBJECT

public:
    // Frames kept for a consumer that falls behind (10 s); older ones are
    // dropped.
    static constexpr std::size_t max_pending_frames = 500;

    explicit RemoteAudioTrack(QObject* parent = nullptr);
    ~RemoteAudioTrack() override;
    RemoteAudioTrack(const RemoteAudioTrack&) = delete;
    RemoteAudioTrack& operator=(const RemoteAudioTrack&) = delete;
    RemoteAudioTrack(RemoteAudioTrack&&) = delete;
    RemoteAudioTrack& operator=(RemoteAudioTrack&&) = delete;

    [[nodiscard]] static std::string_view kind() noexcept { return "audio"; }
    [[nodiscard]] bool has_ended() const noexcept { return end_reason_.has_value(); }
    [[nodiscard]] std::optional<TrackEndReason> end_reason() const noexcept { return end_reason_; }

    // The next frame in arrival order, waiting for it on this thread's event
    // loop. TrackEndedError once the track has ended.
    QCoro::Task<AudioFrame> next_frame();

    // Called by the peer connection.
    void deliver(AudioFrame frame);
    void end(TrackEndReason reason);

Q_SIGNALS:
    void ended(talvero::webrtc::TrackEndReason reason);

private:
    std::deque<AudioFrame> frames_;
    std::optional<TrackEndReason> end_reason_;
    ChangeNotifier changed_;
};

} // namespace talvero::webrtc
