/*
 * Gives the QML pages one object to talk to: property accesses and slots go to the collaborators
 * that do the work, and the collaborators' signals come back as signals of this object. A changed
 * setting makes a round trip: setter, voice_ or devices_, their signal, the forwarded signal, then
 * the connections of connect_changes() that hand the value to client_ or audio_frontend_. The
 * constructor makes these connections, and their order decides the order of effects. close() ends
 * the requests first and then closes the collaborators, the printers before the flows.
 */
#include "application/talvero_application.h"

#include "build_settings.h"
#include "common/utils.h"
#include "common/version.h"

#include <exception>
#include <iostream>

namespace talvero::application {

namespace {

// Rethrows the exception being handled to learn its type, so it may be called only while a catch
// block is active; with no exception in flight, the bare throw ends the program.
void report(const char* where)
{
    try {
        throw;
    } catch (const std::exception& error) {
        std::cerr << "Exception in " << where << ": " << error.what() << std::endl;
    } catch (...) {
        std::cerr << "Exception in " << where << ": unknown failure" << std::endl;
    }
}

// A slot, a property access or a signal receiver: a failure ends that call
// only and goes to the error output.
template <typename Call> void boundary(const char* where, Call&& call) noexcept
{
    // The function is noexcept, so an exception that got past these handlers would end the
    // program.
    try {
        call();
    } catch (...) {
        report(where);
    }
}

// Does the same for calls that owe the caller a value: a failed read yields Result{}, which is
// false for hear_myself() and an empty list for language_list().
template <typename Result, typename Call> Result read_boundary(const char* where, Call&& call) noexcept
{
    try {
        return call();
    } catch (...) {
        report(where);
        return Result{};
    }
}

// Only a null QString counts as no value: QString() gives nullopt, while an empty but non-null
// string gives an optional that holds it. The getters go the other way with value_or(QString()).
std::optional<QString> optional_text(const QString& value)
{
    return value.isNull() ? std::nullopt : std::optional<QString>(value);
}

} // namespace

TalveroApplication::Endpoints TalveroApplication::Endpoints::of_build()
{
    return {std::string(build::service_host), VoiceTemplates::default_cache_folder(),
        auth::IdentityEndpoints::of_build()};
}

// Members are built in the order of their declarations in the class, not of this list, and several
// are handed others: client_ takes audio_frontend_, devices_ takes voice_, and conversion_ and
// accounts_ take printers_. A member must stay declared below those it uses here. The address is
// moved out of endpoints, so client_ and templates_ read address_ instead. The lambdas look up
// conversion_, client_ and user_credentials_ only when called, so templates_ gets the token as it
// is at that moment.
TalveroApplication::TalveroApplication(platform::TaskRunner& runner, Endpoints endpoints)
    : QObject(nullptr)
    , user_credentials_(settings_)
    , runner_(runner)
    , authhub_(auth::IdentityTransport{session_, std::move(endpoints.identity)})
    , audio_frontend_(5.0, 20.0, "int16")
    , address_(std::move(endpoints.address))
    , client_(audio_frontend_, address_)
    , voice_(settings_)
    , devices_(settings_, audio_frontend_, voice_)
    , save_password_(settings_, QStringLiteral("settings/save_password"))
    , conversion_({client_, audio_frontend_, authhub_, voice_, devices_, printers_})
    , accounts_({runner_, authhub_, client_, voice_, devices_, printers_,
          [this] { conversion_.end_running_test(); }, [this] { conversion_.prepare_first_start(); },
          [this](const QString& username) { user_credentials_.forget(username); }})
    , templates_({runner_, session_, [this] { return client_.token(); }, voice_, printers_,
          protocol_ + "://" + address_, std::move(endpoints.cache_folder)})
{
    // Each printer calls back into printers_, so a text that authhub_ reports from another thread
    // is held there and reaches the pages through the forwarded signals.
    authhub_.set_error_printers(printers_.printer<&PagePrinters::show_login_info>(),
        printers_.printer<&PagePrinters::show_signup_info>(),
        printers_.printer<&PagePrinters::show_social_login_info>(),
        printers_.printer<&PagePrinters::show_social_signup_info>(),
        printers_.printer<&PagePrinters::show_reset_pwd_info>());
    forward_collaborators();

    // The client lives in the worker thread: its signals arrive queued, and
    // the pages see a client error before stop() runs.
    connect(&client_, &QtClient::signalFinished, this, &TalveroApplication::signalFinished);
    connect(&client_, &QtClient::signalWarmedUp, this, &TalveroApplication::signalWarmedUp);
    // The text comes from the service or a library and the pages show rich
    // text: escaped, so that markup in it is shown as it stands.
    // Logged as the printers log what they show.
    connect(&client_, &QtClient::signalClientError, this, [this](const QString& text) {
        // A failure to log is caught here, so the pages still get the signal below.
        boundary("the client error's log", [&] {
            SPDLOG_LOGGER_ERROR(get_logger("application"), "Show client info: {}", text.toStdString());
        });
        Q_EMIT signalClientError(text.toHtmlEscaped());
    });
    connect(&client_, &QtClient::signalClientError, this, &TalveroApplication::stop);

    connect_changes();

    // The Google outcome makes a loop: accounts_ emits loginGoogleFinished, the forwarded signal
    // calls check_login_google_impl(), and that hands the value back to accounts_. Sign-up takes
    // the same route with its own signal and slot.
    connect(this, &TalveroApplication::signalLoginGoogleFinished, this,
        &TalveroApplication::check_login_google_impl);
    connect(this, &TalveroApplication::signalSignUpGoogleFinished, this,
        &TalveroApplication::check_sign_up_google_impl);
}

TalveroApplication::~TalveroApplication() = default;

void TalveroApplication::forward_collaborators()
{
    connect(&printers_, &PagePrinters::loginError, this, &TalveroApplication::signalLoginError);
    connect(&printers_, &PagePrinters::socialLoginError, this, &TalveroApplication::signalSocialLoginError);
    connect(&printers_, &PagePrinters::signUpError, this, &TalveroApplication::signalSignUpError);
    connect(&printers_, &PagePrinters::socialSignUpError, this, &TalveroApplication::signalSocialSignUpError);
    connect(
        &printers_, &PagePrinters::resetPasswordError, this, &TalveroApplication::signalResetPasswordError);
    connect(&printers_, &PagePrinters::settingsError, this, &TalveroApplication::signalSettingsError);
    // Shares signalClientError with the client's own errors, but only the latter are connected to
    // stop(): a text from this printer does not end a conversion by this route.
    connect(&printers_, &PagePrinters::clientError, this, &TalveroApplication::signalClientError);
    connect(&printers_, &PagePrinters::initClientError, this, &TalveroApplication::signalInitClientError);
    connect(
        &printers_, &PagePrinters::deleteAccountError, this, &TalveroApplication::signalDeleteAccountError);

    // connect_changes() listens to the forwarded signals, not to voice_ and devices_, so these
    // links also carry changes to the client and the front end. Without them the pages and the
    // backend would both miss a change.
    connect(&voice_, &VoiceSettings::conversionTypeChanged, this,
        &TalveroApplication::signalConversionTypeChanged);
    connect(&voice_, &VoiceSettings::languageChanged, this, &TalveroApplication::signalLanguageChanged);
    connect(&voice_, &VoiceSettings::genderChanged, this, &TalveroApplication::signalGenderChanged);
    connect(&voice_, &VoiceSettings::voiceChanged, this, &TalveroApplication::signalVoiceChanged);
    connect(&voice_, &VoiceSettings::voiceListChanged, this, &TalveroApplication::signalVoiceListChanged);

    connect(&devices_, &DeviceSettings::deviceNameInUpdated, this,
        &TalveroApplication::signalDeviceNameInUpdated);
    connect(&devices_, &DeviceSettings::deviceNameOutUpdated, this,
        &TalveroApplication::signalDeviceNameOutUpdated);
    connect(&devices_, &DeviceSettings::hearMyselfFlagChanged, this,
        &TalveroApplication::signalHearMyselfFlagChanged);
    connect(&save_password_, &StoredFlag::changed, this, &TalveroApplication::signalSavePasswordFlagChanged);

    connect(
        &conversion_, &ConversionControl::startConversion, this, &TalveroApplication::signalStartConversion);
    connect(
        &conversion_, &ConversionControl::stopConversion, this, &TalveroApplication::signalStopConversion);
    connect(&conversion_, &ConversionControl::inputVoiceLevelChanged, this,
        &TalveroApplication::signalInputVoiceLevelChanged);

    connect(
        &accounts_, &AccountFlows::loginGoogleFinished, this, &TalveroApplication::signalLoginGoogleFinished);
    connect(&accounts_, &AccountFlows::signUpGoogleFinished, this,
        &TalveroApplication::signalSignUpGoogleFinished);
    connect(&accounts_, &AccountFlows::login, this, &TalveroApplication::signalLogin);
    connect(&accounts_, &AccountFlows::signUp, this, &TalveroApplication::signalSignUp);
    connect(&accounts_, &AccountFlows::signUpGoogle, this, &TalveroApplication::signalSignUpGoogle);
    connect(&accounts_, &AccountFlows::emailVerified, this, &TalveroApplication::signalEMailVerified);
    connect(&accounts_, &AccountFlows::deleteAccount, this, &TalveroApplication::signalDeleteAccount);
    connect(&accounts_, &AccountFlows::resetPassword, this, &TalveroApplication::signalResetPassword);
    connect(&accounts_, &AccountFlows::usernameChanged, this, &TalveroApplication::signalUsernameChanged);
    // Both sources share this receiver: it ignores any value they send and reports what busy()
    // says at that moment.
    const auto busy_changed = [this] { Q_EMIT signalBusyChanged(busy()); };
    connect(&accounts_, &AccountFlows::busyChanged, this, busy_changed);
    connect(&templates_, &VoiceTemplates::downloadingChanged, this, busy_changed);
}

// The order of these connections is the order in which a change reaches the
// client, the front end and the dependent settings.
void TalveroApplication::connect_changes()
{
    // Builds a receiver from one of the client's setters and a name for the error output. The
    // receiver holds copies of both pointers, so it may outlive this function, but the name must
    // be text that lasts, such as a literal. The setters take an optional, yet toStdString()
    // always yields a value: a null QString arrives as an empty string, not as nullopt.
    const auto to_client = [this](void (QtClient::*setter)(std::optional<std::string>), const char* where) {
        return [this, setter, where](const QString& value) {
            boundary(where, [&] { (client_.*setter)(value.toStdString()); });
        };
    };
    const auto restart_flag = [this] { devices_.change_voice_settings(); };

    connect(this, &TalveroApplication::signalConversionTypeChanged, this,
        to_client(&QtClient::set_conversion_type, "the conversion type's forwarding"));
    connect(this, &TalveroApplication::signalDeviceNameInUpdated, this, [this](const QString& name) {
        boundary("the input device's forwarding", [&] { audio_frontend_.set_in_device(name.toStdString()); });
    });
    connect(this, &TalveroApplication::signalDeviceNameOutUpdated, this, [this](const QString& name) {
        boundary(
            "the output device's forwarding", [&] { audio_frontend_.set_out_device(name.toStdString()); });
    });
    connect(this, &TalveroApplication::signalHearMyselfFlagChanged, this,
        [this](bool value) { audio_frontend_.set_hear_myself(value); });
    // The client gets the language before voice_list_update() runs. If the list then changes, the
    // voice is reset; if that changes the voice, the client is told, the template stops and the
    // gender is looked up. One choice of a language can thus set off several of the connections
    // below.
    connect(this, &TalveroApplication::signalLanguageChanged, this,
        to_client(&QtClient::set_language, "the language's forwarding"));
    connect(this, &TalveroApplication::signalLanguageChanged, this, &TalveroApplication::voice_list_update);
    connect(this, &TalveroApplication::signalVoiceListChanged, this, [this] {
        boundary("the voice list's reset of the voice", [this] { voice_.set_voice(std::nullopt); });
    });
    connect(this, &TalveroApplication::signalVoiceChanged, this,
        to_client(&QtClient::set_voice, "the voice's forwarding"));
    connect(
        this, &TalveroApplication::signalVoiceChanged, this, &TalveroApplication::stop_listen_voice_template);
    // If the lookup changes the gender, the new one reaches the client through the connection
    // below.
    connect(this, &TalveroApplication::signalVoiceChanged, this, [this](const QString& voice) {
        boundary("the gender lookup", [&] { voice_.get_gender_by_voice(voice); });
    });
    connect(this, &TalveroApplication::signalGenderChanged, this,
        to_client(&QtClient::set_gender, "the gender's forwarding"));
    // Qt calls receivers in the order in which they were connected. With these four after the
    // forwards, the client or the front end already has the new value when change_voice_settings()
    // runs; placed earlier, they would act on the old one. Language, voice and gender changes do
    // not trigger it here.
    connect(this, &TalveroApplication::signalConversionTypeChanged, this, restart_flag);
    connect(this, &TalveroApplication::signalDeviceNameInUpdated, this, restart_flag);
    connect(this, &TalveroApplication::signalDeviceNameOutUpdated, this, restart_flag);
    connect(this, &TalveroApplication::signalHearMyselfFlagChanged, this, restart_flag);
}

// An unset gender reads as a null QString, which the pages see as an empty string.
QString TalveroApplication::gender() const
{
    return voice_.gender().value_or(QString());
}

// Nothing is sent to client_ here: a change travels through the signals that voice_ emits. The
// setters for conversion type, language and voice work the same way.
void TalveroApplication::set_gender(const QString& value)
{
    boundary("gender", [&] { voice_.set_gender(optional_text(value)); });
}

QString TalveroApplication::conversion_type() const
{
    return voice_.conversion_type().value_or(QString());
}

void TalveroApplication::set_conversion_type(const QString& value)
{
    boundary("conversion_type", [&] { voice_.set_conversion_type(optional_text(value)); });
}

QString TalveroApplication::language() const
{
    return voice_.language().value_or(QString());
}

void TalveroApplication::set_language(const QString& value)
{
    boundary("language", [&] { voice_.set_language(optional_text(value)); });
}

QString TalveroApplication::voice() const
{
    return voice_.voice().value_or(QString());
}

void TalveroApplication::set_voice(const QString& value)
{
    boundary("voice", [&] { voice_.set_voice(optional_text(value)); });
}

QVariantList TalveroApplication::voice_list() const
{
    return voice_.voice_list();
}

void TalveroApplication::set_voice_list(const QVariantList& value)
{
    boundary("voice_list", [&] { voice_.set_voice_list(value); });
}

bool TalveroApplication::hear_myself()
{
    return read_boundary<bool>("hear_myself", [this] { return devices_.hear_myself(); });
}

void TalveroApplication::set_hear_myself(bool value)
{
    boundary("hear_myself", [&] { devices_.set_hear_myself(value); });
}

// Not const, because read() loads the flag and emits changed while it is off. Receivers of
// signalSavePasswordFlagChanged then run inside this getter, and the signal alone does not prove
// that the value differs.
bool TalveroApplication::save_password()
{
    return read_boundary<bool>("save_password", [this] { return save_password_.read(); });
}

void TalveroApplication::set_save_password(bool value)
{
    boundary("save_password", [&] { save_password_.write(value); });
}

QVariantList TalveroApplication::engine_list()
{
    return VoiceSettings::engine_list();
}

QVariantList TalveroApplication::language_list() const
{
    return read_boundary<QVariantList>("language_list", [this] { return voice_.language_list(); });
}

// An empty list can mean that there are no devices or that the query threw; only the error output
// tells the two apart.
QStringList TalveroApplication::device_list_in() const
{
    return read_boundary<QStringList>("device_list_in", [this] { return devices_.device_list_in(); });
}

QStringList TalveroApplication::device_list_out() const
{
    return read_boundary<QStringList>("device_list_out", [this] { return devices_.device_list_out(); });
}

QString TalveroApplication::device_name_in() const
{
    return devices_.device_name_in();
}

void TalveroApplication::set_device_name_in(const QString& value)
{
    boundary("device_name_in", [&] { devices_.set_device_name_in(value); });
}

QString TalveroApplication::device_name_out() const
{
    return devices_.device_name_out();
}

void TalveroApplication::set_device_name_out(const QString& value)
{
    boundary("device_name_out", [&] { devices_.set_device_name_out(value); });
}

QString TalveroApplication::username() const
{
    return accounts_.username();
}

void TalveroApplication::set_username(const QString& value)
{
    boundary("username", [&] { accounts_.set_username(value); });
}

QString TalveroApplication::version()
{
    return QString::fromUtf8(APP_VERSION.data(), static_cast<qsizetype>(APP_VERSION.size()));
}

void TalveroApplication::change_voice_settings(bool /*ignored*/)
{
    devices_.change_voice_settings();
}

void TalveroApplication::voice_list_update()
{
    boundary("voice_list_update", [this] { voice_.voice_list_update(); });
}

void TalveroApplication::slider_moved(double value)
{
    boundary("slider_moved", [&] { devices_.slider_moved(value); });
}

void TalveroApplication::listen_voice_template()
{
    boundary("listen_voice_template", [this] { templates_.listen_voice_template(); });
}

// Also runs on voice changes, whether or not a template is playing, so it can be called with
// nothing to stop.
void TalveroApplication::stop_listen_voice_template()
{
    boundary("stop_listen_voice_template", [this] { templates_.stop_listen_voice_template(); });
}

void TalveroApplication::start_test_devices()
{
    boundary("start_test_devices", [this] { conversion_.start_test_devices(); });
}

void TalveroApplication::stop_test_devices()
{
    boundary("stop_test_devices", [this] { conversion_.stop_test_devices(); });
}

void TalveroApplication::start()
{
    boundary("start", [this] { conversion_.start(); });
}

// Also runs after each error signal of the client, so a call may come when no conversion is under
// way.
void TalveroApplication::stop()
{
    boundary("stop", [this] { conversion_.stop(); });
}

void TalveroApplication::close()
{
    boundary("close", [this] {
        // No reply is awaited any more: the requests under way end now, and
        // the flows that wait for them drop their results.
        session_.abandon();
        client_.abandon_requests();
        // From here on, texts that the ended requests produce on other threads are logged but not
        // shown. Closing the printers after accounts_ would let such errors reach the pages during
        // the shutdown.
        printers_.close();
        accounts_.close();
        templates_.close();
        conversion_.close();
    });
}

void TalveroApplication::check_login(const QString& username, const QString& password)
{
    boundary("check_login", [&] { accounts_.check_login(username, password); });
}

void TalveroApplication::check_login_google()
{
    boundary("check_login_google", [this] { accounts_.check_login_google(); });
}

void TalveroApplication::logout()
{
    boundary("logout", [this] { accounts_.logout(); });
}

// Second half of the Google login, reached through signalLoginGoogleFinished and not by a call
// from check_login_google().
void TalveroApplication::check_login_google_impl(bool logged)
{
    boundary("check_login_google_impl", [&] { accounts_.check_login_google_impl(logged); });
}

void TalveroApplication::check_sign_up(
    const QString& user, const QString& password, const QString& confirm_password)
{
    boundary("check_sign_up", [&] { accounts_.check_sign_up(user, password, confirm_password); });
}

void TalveroApplication::check_email_verified()
{
    boundary("check_email_verified", [this] { accounts_.check_email_verified(); });
}

void TalveroApplication::check_sign_up_google()
{
    boundary("check_sign_up_google", [this] { accounts_.check_sign_up_google(); });
}

void TalveroApplication::delete_user()
{
    boundary("delete_user", [this] { accounts_.delete_user(); });
}

void TalveroApplication::check_sign_up_google_impl(bool logged)
{
    boundary("check_sign_up_google_impl", [&] { accounts_.check_sign_up_google_impl(logged); });
}

// Failures take two paths: a text from the reset printer reaches the pages as
// signalResetPasswordError, while an exception that leaves accounts_ goes only to the error
// output.
void TalveroApplication::reset_password(const QString& user)
{
    boundary("reset_password", [&] { accounts_.reset_password(user); });
}

} // namespace talvero::application
