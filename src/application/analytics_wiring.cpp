/*
 * Gives analytics two links to the backend: callbacks that pull its state on demand, and signal
 * connections that push events to the listener. The callbacks hold a reference to the backend, not
 * a copy of its state, so the backend must outlive the returned sources. The listener is the
 * context object of each connection, so Qt drops the connections when either side is destroyed.
 */
#include "application/analytics_wiring.h"

#include "application/talvero_application.h"

namespace talvero::application {

client::AnalyticsSources analytics_sources(TalveroApplication& backend)
{
    return {
        .token = [&backend] { return backend.client().token(); },
        .conversion_settings =
            [&backend] {
                // Built anew at each call, so a device or voice changed after the wiring appears
                // in the next read.
                return client::ConversionSettings{
                    .conversion_type = backend.conversion_type().toStdString(),
                    .hear_myself = backend.hear_myself(),
                    .language = backend.language().toStdString(),
                    .gender = backend.gender().toStdString(),
                    .voice = backend.voice().toStdString(),
                    .input_device = backend.device_name_in().toStdString(),
                    .output_device = backend.device_name_out().toStdString(),
                };
            },
    };
}

void connect_analytics(TalveroApplication& backend, client::AnalyticsListener& listener)
{
    QObject::connect(&backend, &TalveroApplication::signalLogin, &listener,
        [&listener](bool success) { listener.on_login(success); });
    QObject::connect(&backend, &TalveroApplication::signalSignUp, &listener,
        [&listener](bool success) { listener.on_sign_up(success); });
    // A Google sign-up lands in the same handler as one by password, so the listener cannot tell
    // the two apart.
    QObject::connect(&backend, &TalveroApplication::signalSignUpGoogle, &listener,
        [&listener](bool success) { listener.on_sign_up(success); });
    QObject::connect(&backend, &TalveroApplication::signalStartConversion, &listener,
        [&listener] { listener.on_start_conversion(); });
    QObject::connect(&backend, &TalveroApplication::signalStopConversion, &listener,
        [&listener] { listener.on_stop_conversion(); });
}

} // namespace talvero::application
