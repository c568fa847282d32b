/*
 * Plays the backend's part with plain fields and a log of calls. Setters store a value and emit
 * its signal, even when the value is unchanged; the actions a page triggers do nothing but append
 * a line of text to the log through record(), which count() later searches. No action changes the
 * state or reports an outcome.
 */
#include "stand_in_backend.h"

#include <QVariantMap>

namespace talvero::test {

namespace {

QVariantMap record_of(const QString& label, const QString& key)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("key"), key}};
}

} // namespace

StandInBackend::StandInBackend(QObject* parent)
    : QObject(parent)
{
    reset();
}

// Also run by the constructor. Only the busy flag and the call log announce their change here; the
// other fields are assigned without their signals, so a page already showing them learns of the
// defaults when it next reads them.
void StandInBackend::reset()
{
    set_busy(false);
    gender_ = QStringLiteral("female");
    conversion_type_ = QStringLiteral("natural");
    language_ = QStringLiteral("english");
    voice_ = QStringLiteral("anna");
    voice_list_ = {
        QVariantMap{{QStringLiteral("label"), QStringLiteral("Anna")},
            {QStringLiteral("key"), QStringLiteral("anna")},
            {QStringLiteral("gender"), QStringLiteral("female")}},
        QVariantMap{{QStringLiteral("label"), QStringLiteral("Bruno")},
            {QStringLiteral("key"), QStringLiteral("bruno")},
            {QStringLiteral("gender"), QStringLiteral("male")}},
    };
    hear_myself_ = false;
    save_password_ = false;
    device_list_in_ = {QStringLiteral("* Built-in microphone"), QStringLiteral("  Headset microphone")};
    device_list_out_ = {QStringLiteral("* Built-in speakers"), QStringLiteral("  Headset")};
    // The names take the first entry of the lists, which must therefore be filled before this.
    device_name_in_ = device_list_in_.front();
    device_name_out_ = device_list_out_.front();
    username_.clear();
    calls_.clear();
    Q_EMIT callsChanged();
}

// Both lists are stored before either signal goes out, so a handler of the first already reads the
// new second list. The chosen device names stay as they were, even if the new lists lack them.
void StandInBackend::set_device_lists(const QStringList& in, const QStringList& out)
{
    device_list_in_ = in;
    device_list_out_ = out;
    Q_EMIT signalDevicesInUpdated(in);
    Q_EMIT signalDevicesOutUpdated(out);
}

int StandInBackend::count(const QString& name) const
{
    // The bracket makes the whole name match: "stop" counts "stop()" but not
    // "stop_test_devices()".
    const QString prefix = name + QLatin1Char('(');
    int found = 0;
    for (const QString& call : calls_) {
        if (call.startsWith(prefix)) {
            ++found;
        }
    }
    return found;
}

void StandInBackend::record(const QString& name, const QStringList& arguments)
{
    // With no arguments the text is "start()", with two "check_login(a, b)". Arguments are not
    // quoted, so one that contains ", " reads like two.
    calls_.append(name + QLatin1Char('(') + arguments.join(QStringLiteral(", ")) + QLatin1Char(')'));
    Q_EMIT callsChanged();
}

// Leaves the voice alone: after reset(), setting "male" still leaves "anna" chosen.
void StandInBackend::set_gender(const QString& value)
{
    gender_ = value;
    Q_EMIT signalGenderChanged(value);
}

void StandInBackend::set_conversion_type(const QString& value)
{
    conversion_type_ = value;
    Q_EMIT signalConversionTypeChanged(value);
}

void StandInBackend::set_language(const QString& value)
{
    language_ = value;
    Q_EMIT signalLanguageChanged(value);
}

void StandInBackend::set_voice(const QString& value)
{
    voice_ = value;
    Q_EMIT signalVoiceChanged(value);
}

void StandInBackend::set_voice_list(const QVariantList& value)
{
    voice_list_ = value;
    Q_EMIT signalVoiceListChanged(value);
}

// Reading has a side effect: while the flag is false, each read emits the signal with false; while
// it is true, a read emits nothing. save_password() behaves the same way.
bool StandInBackend::hear_myself()
{
    if (!hear_myself_) {
        Q_EMIT signalHearMyselfFlagChanged(hear_myself_);
    }
    return hear_myself_;
}

void StandInBackend::set_hear_myself(bool value)
{
    hear_myself_ = value;
    Q_EMIT signalHearMyselfFlagChanged(value);
}

bool StandInBackend::save_password()
{
    if (!save_password_) {
        Q_EMIT signalSavePasswordFlagChanged(save_password_);
    }
    return save_password_;
}

void StandInBackend::set_save_password(bool value)
{
    save_password_ = value;
    Q_EMIT signalSavePasswordFlagChanged(value);
}

// Entries are label and key maps, and the key "natural" is the conversion type that reset()
// chooses. language_list() returns plain strings instead.
QVariantList StandInBackend::engine_list()
{
    return {record_of(QStringLiteral("Natural"), QStringLiteral("natural")),
        record_of(QStringLiteral("Expressive"), QStringLiteral("expressive"))};
}

QVariantList StandInBackend::language_list()
{
    return {QStringLiteral("english"), QStringLiteral("multi_language")};
}

void StandInBackend::set_device_name_in(const QString& value)
{
    device_name_in_ = value;
    Q_EMIT signalDeviceNameInUpdated(value);
}

void StandInBackend::set_device_name_out(const QString& value)
{
    device_name_out_ = value;
    Q_EMIT signalDeviceNameOutUpdated(value);
}

void StandInBackend::set_username(const QString& value)
{
    username_ = value;
    Q_EMIT signalUsernameChanged(value);
}

void StandInBackend::set_busy(bool value)
{
    busy_ = value;
    Q_EMIT signalBusyChanged(value);
}

QString StandInBackend::version()
{
    return QStringLiteral("0.1.0.0");
}

// The argument is dropped, so true and false both leave "change_voice_settings()" in the log.
void StandInBackend::change_voice_settings(bool /*unused*/)
{
    record(QStringLiteral("change_voice_settings"));
}

void StandInBackend::voice_list_update()
{
    record(QStringLiteral("voice_list_update"));
}

void StandInBackend::slider_moved(double value)
{
    // QString::number keeps six significant digits by default: 0.5 is logged as "0.5", 0.12345678
    // as "0.123457".
    record(QStringLiteral("slider_moved"), {QString::number(value)});
}

void StandInBackend::listen_voice_template()
{
    record(QStringLiteral("listen_voice_template"));
}

void StandInBackend::stop_listen_voice_template()
{
    record(QStringLiteral("stop_listen_voice_template"));
}

void StandInBackend::start_test_devices()
{
    record(QStringLiteral("start_test_devices"));
}

void StandInBackend::stop_test_devices()
{
    record(QStringLiteral("stop_test_devices"));
}

// Does not touch the busy flag; set_busy() has to be called for a page to see that state.
void StandInBackend::start()
{
    record(QStringLiteral("start"));
}

void StandInBackend::stop()
{
    record(QStringLiteral("stop"));
}

void StandInBackend::close()
{
    record(QStringLiteral("close"));
}

// Accepts and refuses nothing: the username stays unchanged until set_username() is called.
void StandInBackend::check_login(const QString& username, const QString& password)
{
    record(QStringLiteral("check_login"), {username, password});
}

void StandInBackend::check_login_google()
{
    record(QStringLiteral("check_login_google"));
}

void StandInBackend::logout()
{
    record(QStringLiteral("logout"));
}

void StandInBackend::check_login_google_impl(bool logged)
{
    record(QStringLiteral("check_login_google_impl"),
        {logged ? QStringLiteral("true") : QStringLiteral("false")});
}

void StandInBackend::check_sign_up(
    const QString& user, const QString& password, const QString& confirm_password)
{
    // The two passwords are logged as given and not compared, so differing ones are recorded too.
    record(QStringLiteral("check_sign_up"), {user, password, confirm_password});
}

void StandInBackend::check_email_verified()
{
    record(QStringLiteral("check_email_verified"));
}

void StandInBackend::check_sign_up_google()
{
    record(QStringLiteral("check_sign_up_google"));
}

void StandInBackend::delete_user()
{
    record(QStringLiteral("delete_user"));
}

void StandInBackend::check_sign_up_google_impl(bool logged)
{
    record(QStringLiteral("check_sign_up_google_impl"),
        {logged ? QStringLiteral("true") : QStringLiteral("false")});
}

void StandInBackend::reset_password(const QString& user)
{
    // An empty address is logged as "reset_password()", just like a call without arguments.
    record(QStringLiteral("reset_password"), {user});
}

} // namespace talvero::test
