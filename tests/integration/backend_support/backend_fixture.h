#pragma once

#include "application/talvero_application.h"
#include "auth_support/stand_ins.h"
#include "auth_support/test_secrets.h"
#include "auth_support/verified_account.h"
#include "backend_support/signal_sequence.h"
#include "build_settings.h"
#include "platform/tasks/task_runner.h"
#include "temporary_folder.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

#include <unistd.h>

namespace talvero::test {

// The backend as start-up makes it, with its settings and cache in a folder
// of this test, against the stand-in services.
// A fixture: made and destroyed by the test framework only.
// NOLINTNEXTLINE(cppcoreguidelines-special-member-functions,cppcoreguidelines-virtual-class-destructor)
class Backend : public testing::Test {
protected:
    explicit Backend(std::string address = std::string(build::service_host),
        auth::IdentityEndpoints identity = auth::IdentityEndpoints::of_build())
    {
        QCoreApplication::setOrganizationName(QStringLiteral("TalveroAI"));
        QCoreApplication::setApplicationName(QStringLiteral("TalveroApp"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
            QString::fromStdString((folder.path() / "settings").string()));
        identity_emulator::reset();
        backend = std::make_unique<application::TalveroApplication>(runner,
            application::TalveroApplication::Endpoints{
                std::move(address), folder.path() / "cache", std::move(identity)});
        events = std::make_unique<SignalSequence>(*backend);
    }

    ~Backend() override
    {
        backend->close();
        // The flows still under way resume while the backend lives.
        runner.close();
        events.reset();
        backend.reset();
    }

    // Waits until the account flows and the voice template have answered.
    void settle() const
    {
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return backend->accounts().idle() && !backend->busy(); }, 60000));
    }

    // Every test run has addresses of its own: the emulator keeps the e-mails
    // it sent across wipes.
    static std::string address_of_this_test(const char* which = "user")
    {
        const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test.test_suite_name()) + '.' + test.name() + '.' + which;
        for (char& character : name) {
            const auto byte = static_cast<unsigned char>(character);
            character = std::isalnum(byte) != 0 ? static_cast<char>(std::tolower(byte)) : '.';
        }
        return name + '.' + std::to_string(::getpid()) + "@example.com";
    }

    static void verified_account(const std::string& address) { make_verified_account(address); }

    void sign_in()
    {
        verified_account(email);
        backend->check_login(QString::fromStdString(email), QString::fromUtf8(account_password));
        settle();
        ASSERT_EQ(events->only({"signalLogin"}), (std::vector<std::string>{"signalLogin(true)"}));
        events->clear();
    }

    [[nodiscard]] static QSettings settings() { return QSettings(); }

    TemporaryFolder folder;
    platform::TaskRunner runner;
    std::unique_ptr<application::TalveroApplication> backend;
    std::unique_ptr<SignalSequence> events;
    const std::string email = address_of_this_test();
};

inline std::string paragraph(const std::string& text)
{
    return "<p align=\"center\">" + text + "</p>";
}

} // namespace talvero::test
