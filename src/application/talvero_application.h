/*
 * Gathers the settings, credentials, sign-in, audio, conversion and voice template parts into one
 * QObject that Qt's meta-object system can expose. Requests come in through property writes and
 * slots. The slots return nothing, so outcomes travel back as signals that a caller has to be
 * connected to beforehand. The parts are direct members, built in the order of their declaration
 * and destroyed in reverse. The public accessors hand out references to those same members, so
 * code that uses them acts on the state the pages see.
 */
#pragma once

#include "application/account_flows.h"
#include "application/conversion_control.h"
#include "application/device_settings.h"
#include "application/page_printers.h"
#include "application/stored_flag.h"
#include "application/user_credentials.h"
#include "application/voice_settings.h"
#include "application/voice_templates.h"
#include "audio/frontend.h"
#include "auth/hub.h"
#include "client/qt_client.h"
#include "platform/http/session.h"

#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <filesystem>
#include <string>

namespace talvero::platform {
// A forward declaration is enough here, because this header only keeps and returns a reference.
// Code that calls something on the result of runner() has to include the full type itself.
class TaskRunner;
}

namespace talvero::application {

// The one object that the pages see as "backend". Its behaviour lives in the
// collaborators it owns; this surface declares what the pages use and
// forwards to them. Every slot and property access is a boundary: nothing
// that a collaborator throws goes further.
class TalveroApplication final : public QObject {
    Q_OBJECT

    Q_PROPERTY(QString gender READ gender WRITE set_gender NOTIFY signalGenderChanged)
    Q_PROPERTY(QString conversion_type READ conversion_type WRITE set_conversion_type NOTIFY
            signalConversionTypeChanged)
    Q_PROPERTY(QString language READ language WRITE set_language NOTIFY signalLanguageChanged)
    Q_PROPERTY(QString voice READ voice WRITE set_voice NOTIFY signalVoiceChanged)
    Q_PROPERTY(QVariantList voice_list READ voice_list WRITE set_voice_list NOTIFY signalVoiceListChanged)
    Q_PROPERTY(bool hear_myself READ hear_myself WRITE set_hear_myself NOTIFY signalHearMyselfFlagChanged)
    Q_PROPERTY(
        bool save_password READ save_password WRITE set_save_password NOTIFY signalSavePasswordFlagChanged)
    Q_PROPERTY(QVariantList engine_list READ engine_list CONSTANT)
    Q_PROPERTY(QVariantList language_list READ language_list CONSTANT)
    Q_PROPERTY(QStringList device_list_in READ device_list_in NOTIFY signalDevicesInUpdated)
    Q_PROPERTY(QStringList device_list_out READ device_list_out NOTIFY signalDevicesOutUpdated)
    Q_PROPERTY(
        QString device_name_in READ device_name_in WRITE set_device_name_in NOTIFY signalDeviceNameInUpdated)
    Q_PROPERTY(QString device_name_out READ device_name_out WRITE set_device_name_out NOTIFY
            signalDeviceNameOutUpdated)
    Q_PROPERTY(QString username READ username WRITE set_username NOTIFY signalUsernameChanged)
    Q_PROPERTY(QString version READ version CONSTANT)
    // An account flow or a voice template waits for the identity service or
    // the service host.
    Q_PROPERTY(bool busy READ busy NOTIFY signalBusyChanged)

public:
    // Where the backend's outside parts live; the defaults are the build's.
    struct Endpoints {
        // Holds no scheme: that part is kept separately in protocol_.
        std::string address; // host of the conversion service
        std::filesystem::path cache_folder;
        // The only field with an initialiser of its own. Endpoints{address, folder} therefore
        // still gets the build's identity endpoints, while a caller that needs others has to set
        // this field as well.
        auth::IdentityEndpoints identity = auth::IdentityEndpoints::of_build();
        [[nodiscard]] static Endpoints of_build();
    };

    // The runner is kept by reference and not owned, so it has to outlive this object. The
    // constructor is explicit because the second argument has a default: without the keyword, a
    // bare TaskRunner would convert to an application silently.
    explicit TalveroApplication(platform::TaskRunner& runner, Endpoints endpoints = Endpoints::of_build());
    // Collaborators such as user_credentials_ and voice_ keep a reference to a settings store. A
    // copied or moved object would hold parts that still refer to members of the old one, so both
    // operations are ruled out, as they are for QObject itself.
    TalveroApplication(const TalveroApplication&) = delete;
    TalveroApplication& operator=(const TalveroApplication&) = delete;
    TalveroApplication(TalveroApplication&&) = delete;
    TalveroApplication& operator=(TalveroApplication&&) = delete;
    ~TalveroApplication() override;

    [[nodiscard]] QString gender() const;
    void set_gender(const QString& value);
    [[nodiscard]] QString conversion_type() const;
    void set_conversion_type(const QString& value);
    [[nodiscard]] QString language() const;
    void set_language(const QString& value);
    [[nodiscard]] QString voice() const;
    void set_voice(const QString& value);
    [[nodiscard]] QVariantList voice_list() const;
    void set_voice_list(const QVariantList& value);
    [[nodiscard]] bool hear_myself();
    void set_hear_myself(bool value);
    [[nodiscard]] bool save_password();
    void set_save_password(bool value);
    // Static, so the answer cannot depend on loaded service settings or on the current choice.
    // That fits the CONSTANT property, which has no signal to announce a change.
    [[nodiscard]] static QVariantList engine_list();
    // VoiceSettings builds its list of the same name from the record of the current conversion
    // type, and throws LookupError while no service settings are held. The property is CONSTANT,
    // so a binding is not told of later changes and keeps what it read first.
    [[nodiscard]] QVariantList language_list() const;
    [[nodiscard]] QStringList device_list_in() const;
    [[nodiscard]] QStringList device_list_out() const;
    [[nodiscard]] QString device_name_in() const;
    void set_device_name_in(const QString& value);
    [[nodiscard]] QString device_name_out() const;
    void set_device_name_out(const QString& value);
    [[nodiscard]] QString username() const;
    void set_username(const QString& value);
    [[nodiscard]] static QString version();
    // True while either source is at work. If a login and a template download overlap and the
    // download ends first, the value stays true until the login is done as well.
    [[nodiscard]] bool busy() const noexcept { return accounts_.busy() || templates_.downloading(); }

    // The collaborators, for start-up, the analytics listener and tests.
    [[nodiscard]] QtClient& client() noexcept { return client_; }
    // Returns the runner given to the constructor. Unlike the other accessors here, it does not
    // lead to a member that this object owns.
    [[nodiscard]] platform::TaskRunner& runner() noexcept { return runner_; }
    [[nodiscard]] UserCredentials& user_credentials() noexcept { return user_credentials_; }
    [[nodiscard]] QSettings& settings() noexcept { return settings_; }
    [[nodiscard]] auth::AuthorizationHub& authhub() noexcept { return authhub_; }
    [[nodiscard]] audio::WebRTCAudioFrontend& audio_frontend() noexcept { return audio_frontend_; }
    [[nodiscard]] VoiceSettings& voice_settings() noexcept { return voice_; }
    [[nodiscard]] DeviceSettings& devices() noexcept { return devices_; }
    [[nodiscard]] AccountFlows& accounts() noexcept { return accounts_; }
    [[nodiscard]] ConversionControl& conversion() noexcept { return conversion_; }
    [[nodiscard]] VoiceTemplates& templates() noexcept { return templates_; }
    // The answer comes from devices_, not from voice_, in spite of the name. Code that looks for
    // the origin of this flag has to follow DeviceSettings.
    [[nodiscard]] bool voice_settings_changed() const noexcept { return devices_.voice_settings_changed(); }

public Q_SLOTS:
    // The default argument makes moc register the slot both with and without the bool. It can thus
    // be called with no argument, or be connected to a signal that carries a bool, whose value the
    // parameter name marks as unused.
    void change_voice_settings(bool ignored = false);
    void voice_list_update();
    void slider_moved(double value);
    void listen_voice_template();
    void stop_listen_voice_template();
    void start_test_devices();
    void stop_test_devices();
    void start();
    void stop();
    void close();
    void check_login(const QString& username, const QString& password);
    void check_login_google();
    void logout();
    void check_login_google_impl(bool logged);
    void check_sign_up(const QString& user, const QString& password, const QString& confirm_password);
    void check_email_verified();
    void check_sign_up_google();
    void delete_user();
    void check_sign_up_google_impl(bool logged);
    void reset_password(const QString& user);

Q_SIGNALS:
    void signalFinished();
    void signalWarmedUp();
    void signalInputVoiceLevelChanged(int level);
    void signalLoginGoogleFinished(bool logged);
    void signalSignUpGoogleFinished(bool logged);
    // Doubles as the NOTIFY signal of device_list_in. A property binding reacts by calling the
    // getter again, while a directly connected handler gets the list as the argument, so the two
    // have to agree when this is emitted.
    void signalDevicesInUpdated(const QStringList& devices);
    void signalDevicesOutUpdated(const QStringList& devices);
    void signalDeviceNameInUpdated(const QString& name);
    void signalDeviceNameOutUpdated(const QString& name);
    void signalLanguageChanged(const QString& language);
    void signalGenderChanged(const QString& gender);
    void signalConversionTypeChanged(const QString& conversion_type);
    void signalHearMyselfFlagChanged(bool hear_myself);
    void signalSavePasswordFlagChanged(bool save_password);
    void signalStartConversion();
    void signalStopConversion();
    void signalVoiceListChanged(const QVariantList& voice_list);
    void signalVoiceChanged(const QString& voice);
    // Texts and results travel apart: signalLogin carries only a bool, so a page that shows why a
    // login failed has to listen here too.
    void signalLoginError(const QString& text);
    void signalSocialLoginError(const QString& text);
    void signalSignUpError(const QString& text);
    void signalSocialSignUpError(const QString& text);
    void signalResetPasswordError(const QString& text);
    void signalSettingsError(const QString& text);
    void signalClientError(const QString& text);
    void signalInitClientError(const QString& text);
    void signalLogin(bool success);
    void signalSignUp(bool success);
    void signalSignUpGoogle(bool success);
    void signalEMailVerified(bool verified);
    void signalDeleteAccount();
    void signalResetPassword(bool success);
    void signalUsernameChanged(const QString& username);
    void signalDeleteAccountError(const QString& text);
    // NOTIFY signal of a property that joins two sources. The argument has to be the joined value:
    // false from one source alone would be wrong while the other is still at work.
    void signalBusyChanged(bool busy);

private:
    void forward_collaborators();
    void connect_changes();

    // Stays first. C++ builds members in the order of declaration, whatever the constructor's
    // initialiser list says, and destroys them in reverse. Parts that keep a reference to the
    // settings can therefore use them in their own destructors. A new member that is built from
    // another one belongs below it.
    QSettings settings_;
    UserCredentials user_credentials_;
    platform::TaskRunner& runner_;
    http::Session session_;
    auth::AuthorizationHub authhub_;
    audio::WebRTCAudioFrontend audio_frontend_;
    std::string address_;
    // Has a default here instead of a field in Endpoints, so replacing the endpoints does not
    // change the scheme.
    std::string protocol_ = "https";
    QtClient client_;
    PagePrinters printers_;
    VoiceSettings voice_;
    DeviceSettings devices_;
    StoredFlag save_password_;
    ConversionControl conversion_;
    AccountFlows accounts_;
    VoiceTemplates templates_;
};

} // namespace talvero::application
