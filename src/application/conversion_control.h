#pragma once

#include "application/device_settings.h"

#include <QObject>
#include <QPointer>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

namespace talvero {
class QtClient;
class QtTestClient;
} // namespace talvero

namespace talvero::audio {
class WebRTCAudioFrontend;
}

namespace talvero::auth {
class AuthorizationHub;
}

namespace talvero::application {

class PagePrinters;
class VoiceSettings;

// Starts and ends a conversion on the conversion worker thread and the
// microphone test on a thread of its own. Every failure of these operations
// reaches the page through its printer; the waits for a worker are bounded.
class ConversionControl final : public QObject {
    Q_OBJECT

public:
    struct Collaborators {
        QtClient& client;
        audio::WebRTCAudioFrontend& audio_frontend;
        auth::AuthorizationHub& authhub;
        VoiceSettings& voice;
        DeviceSettings& devices;
        PagePrinters& printers;
    };

    // Moves the client into the conversion worker thread, not started.
    explicit ConversionControl(Collaborators collaborators);
    ConversionControl(const ConversionControl&) = delete;
    ConversionControl& operator=(const ConversionControl&) = delete;
    ConversionControl(ConversionControl&&) = delete;
    ConversionControl& operator=(ConversionControl&&) = delete;
    ~ConversionControl() override;

    // Called in the turn in which a sign-in's set-up has chosen the formats.
    // Once the main page is on the screen, it loads what the first start
    // would load and builds that start's streams, so that the first start
    // answers as fast as later ones.
    void prepare_first_start();
    void start();
    void stop();
    void close();
    // A test that still runs is ended first.
    void start_test_devices();
    void stop_test_devices();
    // Ends the microphone test when one runs.
    void end_running_test();

    [[nodiscard]] bool conversion_running() const { return thread_.isRunning(); }
    [[nodiscard]] bool test_running() const;
    [[nodiscard]] const QtTestClient* test_client() const noexcept { return test_client_.get(); }

Q_SIGNALS:
    void startConversion();
    void stopConversion();
    void inputVoiceLevelChanged(int level);

private:
    // Runs one step; a failure goes to `printer` of the page and ends only
    // that step.
    void attempt(void (PagePrinters::*printer)(const std::string&), const std::function<void()>& step);
    void start_steps();
    void start_test_steps();
    // The conversion's streams anew on the formats last chosen: the monitor
    // with hear-myself, and the virtual device's.
    void create_conversion_streams();
    void build_streams_ahead(const StreamChoice& choice) noexcept;
    [[nodiscard]] std::optional<StreamChoice> current_stream_choice() const noexcept;
    // The next start would build its streams again.
    [[nodiscard]] bool start_rebuilds_streams() const noexcept;

    QtClient& client_;
    audio::WebRTCAudioFrontend& audio_frontend_;
    auth::AuthorizationHub& authhub_;
    VoiceSettings& voice_;
    DeviceSettings& devices_;
    PagePrinters& printers_;
    QThread thread_;
    bool start_pending_ = false; // a start waits for the busy page to be drawn
    // The choice that the streams were built for ahead of the first start;
    // none once a start, the microphone test or a close has used them.
    std::optional<StreamChoice> streams_built_ahead_for_;
    std::unique_ptr<QtTestClient> test_client_;
    QPointer<QThread> test_thread_; // deletes itself once it has ended
};

} // namespace talvero::application
