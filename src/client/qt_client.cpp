#include "client/qt_client.h"

#include "common/exceptions.h"

#include <QThread>

#include <exception>

namespace talvero {

QtClient::QtClient(audio::WebRTCAudioFrontend& audio_frontend, std::string address,
    webrtc::IceServers ice_servers, SessionTimeouts timeouts)
    : QObject(nullptr)
    , rpc_backend(audio_frontend, std::move(address), std::move(ice_servers), timeouts)
{
    rpc_backend.set_finished_callback([this] { Q_EMIT signalFinished(); });
    rpc_backend.set_warmup_callback([this] { Q_EMIT signalWarmedUp(); });
    rpc_backend.set_error_callback(
        [this](const std::string& text) { Q_EMIT signalClientError(QString::fromStdString(text)); });
    rpc_backend.expect_session();
}

void QtClient::process()
{
    // Every end of the worker thread announces the session of its next start,
    // so that a stop arriving between that start and the session's loop
    // still ends the session.
    QObject::connect(thread(), &QThread::finished, this, &QtClient::expect_next_session,
        static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::UniqueConnection));
    try {
        rpc_backend.process();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        report_to_error_output("Conversion failed", failure);
        Q_EMIT signalClientError(QString::fromStdString(failure_message(failure)));
    }
}

void QtClient::close()
{
    rpc_backend.close();
    forget_stop_without_session();
}

void QtClient::stop()
{
    rpc_backend.stop();
    forget_stop_without_session();
}

void QtClient::expect_next_session()
{
    rpc_backend.expect_session();
}

void QtClient::forget_stop_without_session()
{
    // With the worker thread not started, no session is on its way: a stop
    // now must not end the next one.
    const QThread* worker = thread();
    if (worker == QThread::currentThread() || !worker->isRunning()) {
        rpc_backend.expect_session();
    }
}

} // namespace talvero
