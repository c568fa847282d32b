/*
 * Passes a microphone test's levels on as a Qt signal and records that close() or stop() was
 * called.
 */
#include "client/qt_test_client.h"

#include "common/exceptions.h"

#include <exception>

namespace talvero {

QtTestClient::QtTestClient(audio::WebRTCAudioFrontend& audio_frontend)
    : QObject(nullptr)
    , rpc_backend(audio_frontend)
{
    rpc_backend.set_input_callback([this](int level) { Q_EMIT signalInputVoiceLevelChanged(level); });
}

void QtTestClient::process()
{
    try {
        rpc_backend.process();
    } catch (...) {
        // Caught here because Qt does not support exceptions that leave a slot.
        report_to_error_output("Microphone test failed", std::current_exception());
    }
}

void QtTestClient::close()
{
    rpc_backend.close();
    // Set last, so is_closed() turns true only after the inner close() has returned.
    closed.store(true);
}

void QtTestClient::stop()
{
    rpc_backend.stop();
    stoped.store(true);
}

} // namespace talvero
