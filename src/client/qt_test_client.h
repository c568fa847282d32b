#pragma once

#include "client/test_client.h"

#include <QObject>

#include <atomic>

namespace talvero {

// The microphone test behind a Qt signal. The backend moves it into the
// test's own thread, whose start runs process(); the level of every
// microphone block is emitted there and reaches the backend queued.
class QtTestClient final : public QObject {
    Q_OBJECT

public:
    explicit QtTestClient(audio::WebRTCAudioFrontend& audio_frontend);

    // The test loop; returns when the microphone input ends. A failure of the
    // loop (a stream that cannot start) ends it and goes to the error output;
    // the test's thread then waits in its event loop until the test is ended.
    void process();
    void close();
    void stop();
    [[nodiscard]] bool is_closed() const noexcept { return closed.load(); }
    [[nodiscard]] bool is_stoped() const noexcept { return stoped.load(); }

Q_SIGNALS:
    void signalInputVoiceLevelChanged(int level);

private:
    TestClient rpc_backend;
    // Written on the GUI thread, read from any.
    std::atomic<bool> closed{false};
    std::atomic<bool> stoped{false};
};

} // namespace talvero
