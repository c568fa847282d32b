#include "client/qt_test_client.h"

namespace talvero {

QtTestClient::QtTestClient(audio::WebRTCAudioFrontend& audio_frontend)
    : QObject(nullptr)
    , rpc_backend(audio_frontend)
{
    rpc_backend.set_input_callback([this](int level) { emit signalInputVoiceLevelChanged(level); });
}

void QtTestClient::close()
{
    rpc_backend.close();
    closed.store(true);
}

void QtTestClient::stop()
{
    rpc_backend.stop();
    stoped.store(true);
}

} // namespace talvero
