#include "application/conversion_control.h"

#include "application/bounded_wait.h"
#include "application/device_settings.h"
#include "application/next_frame.h"
#include "application/page_printers.h"
#include "application/voice_settings.h"
#include "audio/frontend.h"
#include "auth/hub.h"
#include "client/qt_client.h"
#include "client/qt_test_client.h"
#include "common/markup.h"
#include "platform/tasks/handover.h"

#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>

namespace talvero::application {

namespace {

std::string current_failure_text()
{
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown failure";
    }
}

// A worker's entry: nothing that `work` throws leaves the thread. What the
// work wrote is handed over to the thread that waits for this one's end
// (wait_for_end).
template <typename Work> void run_worker(const char* name, Work&& work) noexcept
{
    try {
        work();
    } catch (...) {
        std::cerr << "Exception in thread " << name << ": " << current_failure_text() << std::endl;
    }
    platform::handover_release(QThread::currentThread());
}

} // namespace

ConversionControl::ConversionControl(Collaborators collaborators)
    : client_(collaborators.client)
    , audio_frontend_(collaborators.audio_frontend)
    , authhub_(collaborators.authhub)
    , voice_(collaborators.voice)
    , devices_(collaborators.devices)
    , printers_(collaborators.printers)
{
    thread_.setObjectName(QStringLiteral("conversion-worker"));
    connect(&thread_, &QThread::started, &client_,
        [this] { run_worker("conversion-worker", [this] { client_.process(); }); });
    client_.moveToThread(&thread_);
}

ConversionControl::~ConversionControl()
{
    end_running_test();
    if (thread_.isRunning()) {
        client_.close();
        thread_.quit();
        wait_for_end(thread_, "conversion worker");
    }
}

void ConversionControl::attempt(
    void (PagePrinters::*printer)(const std::string&), const std::function<void()>& step)
{
    try {
        step();
    } catch (...) {
        (printers_.*printer)(escaped_markup(current_failure_text()));
    }
}

std::optional<StreamChoice> ConversionControl::current_stream_choice() const noexcept
{
    try {
        return devices_.stream_choice();
    } catch (...) {
        return std::nullopt; // the choice of the formats at the start says why
    }
}

bool ConversionControl::start_rebuilds_streams() const noexcept
{
    return devices_.voice_settings_changed()
        && (!streams_built_ahead_for_ || current_stream_choice() != streams_built_ahead_for_);
}

void ConversionControl::prepare_first_start()
{
    const auto prepare = [this, choice = current_stream_choice()] {
        client_.warm_up_first_session();
        if (choice) {
            build_streams_ahead(*choice);
        }
    };
    // The page turns in this turn of the event loop: the frame after it
    // shows the main page.
    if (QQuickWindow* window = shown_quick_window()) {
        after_next_frame(*window, *this, prepare);
    } else {
        prepare();
    }
}

void ConversionControl::build_streams_ahead(const StreamChoice& choice) noexcept
{
    // Only for the choice that the set-up chose the formats for, and only
    // while nothing else uses the streams.
    if (current_stream_choice() != choice || thread_.isRunning() || start_pending_
        || audio_frontend_.test_mode().value_or(false) || test_running()) {
        return;
    }
    try {
        client_.close();
        create_conversion_streams();
        streams_built_ahead_for_ = choice;
    } catch (...) {
        // The start builds them again and shows why that failed.
        std::cerr << "The streams were not built ahead of the first start: " << current_failure_text()
                  << std::endl;
    }
}

void ConversionControl::start()
{
    printers_.set_error_printer(printers_.printer<&PagePrinters::show_client_info>());
    // A failure that the guard does not know still reaches the main page, so
    // that it leaves its loading state.
    const auto run = [this] {
        attempt(&PagePrinters::show_client_info, [this] { printers_.guarded([this] { start_steps(); }); });
    };
    // The page has just turned busy: a start that creates the streams, which
    // holds the GUI thread a while, waits until that is on the screen. A stop
    // or close meanwhile cancels it.
    QQuickWindow* window = start_rebuilds_streams() ? shown_quick_window() : nullptr;
    if (window == nullptr) {
        run();
        return;
    }
    start_pending_ = true;
    after_next_frame(*window, *this, [this, run] {
        if (std::exchange(start_pending_, false)) {
            run();
        }
    });
}

void ConversionControl::start_steps()
{
    Q_EMIT startConversion();
    audio_frontend_.set_test_mode(false);
    // A session that the service ended leaves the worker's event loop running
    // once process() has returned: end it, or this start would run no session.
    if (thread_.isRunning()) {
        thread_.quit();
        wait_for_end(thread_, "conversion worker");
    }
    // Streams built ahead for these settings serve the first start; streams
    // that ended by an error are built again, on the devices there are now.
    const bool rebuild = start_rebuilds_streams();
    const bool built_ahead = devices_.voice_settings_changed() && !rebuild;
    streams_built_ahead_for_.reset();
    if (rebuild || audio_frontend_.stream_fault_text()) {
        client_.close();
        devices_.define_device_settings_in();
        devices_.define_device_settings_out();
        create_conversion_streams();
    } else if (built_ahead && !audio_frontend_.sound_servers_answer()) {
        // The rebuild's choice of the rates is what names a sound server
        // that has gone since the streams were built.
        devices_.define_device_settings_in();
        devices_.define_device_settings_out();
    }
    // The sound server would move a stream for a device that is gone to
    // another one: the converted voice goes nowhere but the chosen device.
    if (const auto fault = audio_frontend_.stream_fault_text()) {
        throw InvalidValueError(*fault);
    }
    client_.set_token(authhub_.token());
    audio_frontend_.begin_session();
    thread_.start();
}

void ConversionControl::create_conversion_streams()
{
    if (devices_.stored_hear_myself()) {
        audio_frontend_.create_ostream();
    }
    audio_frontend_.create_dstream();
}

void ConversionControl::stop()
{
    start_pending_ = false;
    attempt(&PagePrinters::show_client_info, [this] {
        Q_EMIT stopConversion();
        client_.stop();
        thread_.quit();
        wait_for_end(thread_, "conversion worker");
        devices_.clear_voice_settings_changed();
    });
}

void ConversionControl::close()
{
    start_pending_ = false;
    streams_built_ahead_for_.reset();
    attempt(&PagePrinters::show_client_info, [this] { voice_.save_settings(); });
    attempt(&PagePrinters::show_client_info, [this] { client_.close(); });
    thread_.quit();
    wait_for_end(thread_, "conversion worker");
    attempt(&PagePrinters::show_settings_info, [this] { end_running_test(); });
}

bool ConversionControl::test_running() const
{
    return test_client_ && !test_client_->is_closed();
}

void ConversionControl::end_running_test()
{
    if (test_running()) {
        stop_test_devices();
    }
}

void ConversionControl::start_test_devices()
{
    attempt(&PagePrinters::show_settings_info, [this] {
        end_running_test();
        start_test_steps();
    });
}

void ConversionControl::start_test_steps()
{
    if (test_thread_ && test_thread_->isRunning()) {
        // Its wait ran out: its loop may still use the test client.
        throw std::runtime_error("The previous microphone test has not ended yet");
    }
    streams_built_ahead_for_.reset();
    audio_frontend_.set_test_mode(true);
    audio_frontend_.close();
    devices_.define_device_settings_in();
    devices_.define_device_settings_out();
    audio_frontend_.create_istream();
    audio_frontend_.create_ostream();
    // The thread comes only once its streams exist, so a refused stream
    // leaves no thread behind.
    test_client_ = std::make_unique<QtTestClient>(audio_frontend_);
    auto* test_thread = new QThread;
    test_thread->setObjectName(QStringLiteral("microphone-test"));
    test_client_->moveToThread(test_thread);
    QtTestClient* test_client = test_client_.get();
    connect(test_thread, &QThread::started, test_client,
        [test_client] { run_worker("microphone-test", [test_client] { test_client->process(); }); });
    connect(test_thread, &QThread::finished, test_thread, &QObject::deleteLater);
    connect(test_client, &QtTestClient::signalInputVoiceLevelChanged, this,
        &ConversionControl::inputVoiceLevelChanged);
    test_thread_ = test_thread;
    audio_frontend_.begin_session();
    test_thread->start();
}

void ConversionControl::stop_test_devices()
{
    attempt(&PagePrinters::show_settings_info, [this] {
        if (test_client_) {
            test_client_->close();
        }
        if (test_thread_) {
            test_thread_->quit();
            wait_for_end(*test_thread_, "microphone test");
        }
        devices_.change_voice_settings();
    });
}

} // namespace talvero::application
