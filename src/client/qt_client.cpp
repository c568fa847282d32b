#include "client/qt_client.h"

#include <exception>

namespace talvero {

QtClient::QtClient(
    audio::WebRTCAudioFrontend& audio_frontend, std::string address, webrtc::IceServers ice_servers)
    : QObject(nullptr)
    , rpc_backend(audio_frontend, std::move(address), std::move(ice_servers))
{
    rpc_backend.set_finished_callback([this] { emit signalFinished(); });
    rpc_backend.set_warmup_callback([this] { emit signalWarmedUp(); });
    rpc_backend.set_error_callback(
        [this](const std::string& text) { emit signalClientError(QString::fromStdString(text)); });
}

void QtClient::process()
{
    try {
        rpc_backend.process();
    } catch (const std::exception& error) {
        emit signalClientError(QString::fromStdString(error.what()));
    }
}

} // namespace talvero
