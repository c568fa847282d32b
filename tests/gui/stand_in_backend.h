#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace talvero::test {

// The backend's surface as the pages see it: the same signals, properties and
// slots, with no behaviour behind them. Slots only record their calls, so
// that a test can check what a page asked for; the test plays the backend's
// part by emitting the signals itself. Like the real backend, reading
// `hear_myself` or `save_password` while the flag is off emits its notify
// signal again, which turns a page that binds to them into a loop.
class StandInBackend : public QObject {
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
    Q_PROPERTY(bool busy READ busy NOTIFY signalBusyChanged)

    // For the tests only.
    Q_PROPERTY(QStringList calls READ calls NOTIFY callsChanged)

public:
    explicit StandInBackend(QObject* parent = nullptr);

    [[nodiscard]] QString gender() const { return gender_; }
    void set_gender(const QString& value);
    [[nodiscard]] QString conversion_type() const { return conversion_type_; }
    void set_conversion_type(const QString& value);
    [[nodiscard]] QString language() const { return language_; }
    void set_language(const QString& value);
    [[nodiscard]] QString voice() const { return voice_; }
    void set_voice(const QString& value);
    [[nodiscard]] QVariantList voice_list() const { return voice_list_; }
    void set_voice_list(const QVariantList& value);
    bool hear_myself();
    void set_hear_myself(bool value);
    bool save_password();
    void set_save_password(bool value);
    [[nodiscard]] static QVariantList engine_list();
    [[nodiscard]] static QVariantList language_list();
    [[nodiscard]] QStringList device_list_in() const { return device_list_in_; }
    [[nodiscard]] QStringList device_list_out() const { return device_list_out_; }
    [[nodiscard]] QString device_name_in() const { return device_name_in_; }
    void set_device_name_in(const QString& value);
    [[nodiscard]] QString device_name_out() const { return device_name_out_; }
    void set_device_name_out(const QString& value);
    [[nodiscard]] QString username() const { return username_; }
    void set_username(const QString& value);
    [[nodiscard]] static QString version();
    [[nodiscard]] bool busy() const { return busy_; }
    // The page tests set the busy state that the backend keeps itself.
    Q_INVOKABLE void set_busy(bool value);
    [[nodiscard]] QStringList calls() const { return calls_; }

    // Forgets the recorded calls and sets every property back to its start.
    Q_INVOKABLE void reset();
    // The device lists are read-only to the pages; the tests set them.
    Q_INVOKABLE void set_device_lists(const QStringList& in, const QStringList& out);
    // How many times the slot `name` was called.
    [[nodiscard]] Q_INVOKABLE int count(const QString& name) const;

Q_SIGNALS:
    void signalFinished();
    void signalWarmedUp();
    void signalInputVoiceLevelChanged(int level);
    void signalLoginGoogleFinished(bool logged);
    void signalSignUpGoogleFinished(bool logged);
    void signalDevicesInUpdated(const QStringList& devices);
    void signalDevicesOutUpdated(const QStringList& devices);
    void signalDeviceNameInUpdated(const QString& name);
    void signalDeviceNameOutUpdated(const QString& name);
    void signalLanguageChanged(const QString& language);
    void signalGenderChanged(const QString& gender);
    void signalConversionTypeChanged(const QString& conversion_type);
    void signalHearMyselfFlagChanged(bool flag);
    void signalSavePasswordFlagChanged(bool flag);
    void signalStartConversion();
    void signalStopConversion();
    void signalVoiceListChanged(const QVariantList& voices);
    void signalVoiceChanged(const QString& voice);
    void signalLoginError(const QString& text);
    void signalSocialLoginError(const QString& text);
    void signalSignUpError(const QString& text);
    void signalSocialSignUpError(const QString& text);
    void signalResetPasswordError(const QString& text);
    void signalSettingsError(const QString& text);
    void signalClientError(const QString& text);
    void signalInitClientError(const QString& text);
    void signalLogin(bool logged);
    void signalSignUp(bool done);
    void signalSignUpGoogle(bool done);
    void signalEMailVerified(bool verified);
    void signalDeleteAccount();
    void signalResetPassword(bool done);
    void signalUsernameChanged(const QString& username);
    void signalDeleteAccountError(const QString& text);
    void signalBusyChanged(bool busy);

    void callsChanged();

public Q_SLOTS:
    void change_voice_settings(bool unused = false);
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

private:
    void record(const QString& name, const QStringList& arguments = {});

    bool busy_ = false;
    QString gender_;
    QString conversion_type_;
    QString language_;
    QString voice_;
    QVariantList voice_list_;
    bool hear_myself_ = false;
    bool save_password_ = false;
    QStringList device_list_in_;
    QStringList device_list_out_;
    QString device_name_in_;
    QString device_name_out_;
    QString username_;
    QStringList calls_;
};

} // namespace talvero::test
