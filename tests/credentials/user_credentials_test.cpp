/*
 * Tests how UserCredentials divides a login between the settings, which keep the user name, and a
 * credential store, which keeps the password. Most tests use an in-memory store that can be told
 * to refuse, and compare both what a call returns and what it prints on standard output, since a
 * failure is reported there and not thrown. One test calls the slots from QML, and the last
 * fixture repeats the refusal on the system's store by locking its collections.
 */
#include "application/user_credentials.h"

#include "keyring_lock.h"
#include "platform/credentials/memory_credential_store.h"
#include "temporary_folder.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QSettings>
#include <QVariantList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace talvero {
namespace {

using credentials::MemoryCredentialStore;

const QString username_key = QStringLiteral("settings/username");
const QString ann = QStringLiteral("ann@example.com");
const QString ann_password = QStringLiteral("ann-secret-42");
const QString ann_new_password = QStringLiteral("ann-new-secret");

bool holds(const std::string& output, const QString& password)
{
    return output.find(password.toStdString()) != std::string::npos;
}

// What load() returns when it has no complete login to offer: two empty strings, even if the
// settings still hold a user name.
QVariantList nothing_remembered()
{
    return {QString(), QString()};
}

// Runs `call` and returns what it printed on standard output.
std::string printed_by(const std::function<void()>& call)
{
    testing::internal::CaptureStdout();
    call();
    return testing::internal::GetCapturedStdout();
}

class UserCredentialsTest : public testing::Test {
protected:
    test::TemporaryFolder folder;
    // Declared after the folder whose path it uses, and so destroyed before it: QSettings writes
    // pending changes from its destructor, while the folder still exists.
    QSettings settings{
        QString::fromStdString((folder.path() / "settings.ini").string()), QSettings::IniFormat};
    // Borrowed from `credentials`, which is given the owning pointer. It has to be declared before
    // `credentials`: the lambda below sets it during construction, and a later declaration would
    // reset it to null afterwards.
    MemoryCredentialStore* store = nullptr;
    UserCredentials credentials{settings, [this] {
                                    auto owned = std::make_unique<MemoryCredentialStore>();
                                    store = owned.get();
                                    return owned;
                                }()};
};

TEST_F(UserCredentialsTest, LoadsWhatWasSaved)
{
    const auto output = printed_by([&] { credentials.save(ann, ann_password); });

    EXPECT_EQ(credentials.load(), (QVariantList{ann, ann_password}));
    EXPECT_EQ(settings.value(username_key).toString(), ann);
    EXPECT_EQ(output, "");
}

TEST_F(UserCredentialsTest, WithoutARememberedUserNameTheStoreIsNotAsked)
{
    // Makes any access to the store visible: had load() asked it, the refusal would show up in the
    // output.
    store->set_refusing(true);

    QVariantList loaded;
    const auto output = printed_by([&] { loaded = credentials.load(); });

    EXPECT_EQ(loaded, nothing_remembered());
    EXPECT_EQ(output, "");
}

TEST_F(UserCredentialsTest, ARememberedUserNameWithoutPasswordLoadsNothing)
{
    // Writes the name past UserCredentials, so the settings know an account for which the store
    // has no entry.
    settings.setValue(username_key, ann);

    EXPECT_EQ(credentials.load(), nothing_remembered());
}

TEST_F(UserCredentialsTest, DeleteForgetsThePasswordAndKeepsTheUserName)
{
    credentials.save(ann, ann_password);

    const auto output = printed_by([&] { credentials.remove(ann); });

    EXPECT_EQ(output, "");
    EXPECT_EQ(settings.value(username_key).toString(), ann);
    EXPECT_EQ(credentials.load(), nothing_remembered());
}

TEST_F(UserCredentialsTest, DeleteWithoutAStoredPasswordPrintsTheDeleteMessage)
{
    credentials.save(ann, ann_password);

    // The account asked for differs from the remembered one, so this also shows that removing bob
    // leaves ann's login untouched.
    const auto output = printed_by([&] { credentials.remove(QStringLiteral("bob@example.com")); });

    EXPECT_EQ(output,
        "Unable to delete credentials.  no password of this account is stored for service \"system\"\n");
    EXPECT_EQ(credentials.load(), (QVariantList{ann, ann_password}));
}

struct RefusedCall {
    const char* name;
    std::function<void(UserCredentials&)> call;
    std::string printed_prefix;

    friend void PrintTo(const RefusedCall& refused, std::ostream* out) { *out << refused.name; }
};

// Runs one slot per parameter against a store that starts refusing only after a login was saved,
// so there is something to lose.
class RefusingStoreTest : public UserCredentialsTest, public testing::WithParamInterface<RefusedCall> { };

// The slot returns, prints the store's failure without any password, and the
// next call works as soon as the store does.
TEST_P(RefusingStoreTest, PrintsTheFailureAndReturns)
{
    credentials.save(ann, ann_password);
    store->set_refusing(true);

    const auto output = printed_by([&] { GetParam().call(credentials); });

    // The whole output is compared, so an extra line or a missing line end fails too.
    EXPECT_EQ(output, GetParam().printed_prefix + "the credential store refused access\n");
    EXPECT_FALSE(holds(output, ann_password) || holds(output, ann_new_password)) << output;
    store->set_refusing(false);
    // The old password must still be there for all three slots: a refused save must not have
    // replaced it with the new one, nor a refused remove have dropped it.
    EXPECT_EQ(credentials.load(), (QVariantList{ann, ann_password}));
}

INSTANTIATE_TEST_SUITE_P(Slots, RefusingStoreTest,
    testing::Values(
        RefusedCall{"load",
            [](UserCredentials& credentials) { EXPECT_EQ(credentials.load(), nothing_remembered()); },
            "Unable to load credentials.  "},
        RefusedCall{"save", [](UserCredentials& credentials) { credentials.save(ann, ann_new_password); },
            "Unable to save credentials.  "},
        RefusedCall{"remove", [](UserCredentials& credentials) { credentials.remove(ann); },
            "Unable to delete credentials.  "}),
    [](const testing::TestParamInfo<RefusedCall>& tested) { return std::string(tested.param.name); });

TEST_F(UserCredentialsTest, ARefusedSaveStillRemembersTheUserName)
{
    // The store refuses from the start, so the name found below can only come from this one failed
    // save.
    store->set_refusing(true);

    credentials.save(ann, ann_password);

    EXPECT_EQ(settings.value(username_key).toString(), ann);
}

// The pages reach the object as the context property "user_credentials" and
// call its slots by name, `delete` among them. The engine never takes the
// object over, so it outlives the engine here and is deleted once, by its owner.
TEST_F(UserCredentialsTest, PagesCallTheSlotsByName)
{
    // QPointer turns null once its object is destroyed, which lets the last line detect a deletion
    // without touching the object.
    const QPointer<UserCredentials> alive(&credentials);
    {
        // The inner block ends the engine's life before the final check, so a deletion during its
        // teardown would be noticed as well.
        QQmlEngine engine;
        engine.rootContext()->setContextProperty(QStringLiteral("user_credentials"), &credentials);
        // Wrapped in a function that is called at once, because the expression needs statements
        // and a single result. The third element is the password after the delete, hence the empty
        // string expected below.
        QQmlExpression expression(engine.rootContext(), nullptr, QStringLiteral(R"((function () {
            user_credentials.save("ann@example.com", "ann-secret-42");
            var saved = user_credentials.load();
            user_credentials.delete("ann@example.com");
            return [saved[0], saved[1], user_credentials.load()[1]];
        })())"));

        const QVariant result = expression.evaluate();

        ASSERT_FALSE(expression.hasError()) << expression.error().toString().toStdString();
        EXPECT_EQ(result.toStringList(), (QStringList{ann, ann_password, QString()}));
        // Gives the engine the chance to delete the object, if it counted it among those it owns.
        engine.collectGarbage();
    }
    // No event loop runs here, so a deletion asked for through deleteLater() would stay queued;
    // this delivers it before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive.isNull());
}

// On the system's own store: the keyring rig's Secret Service.
class SystemStoreTest : public testing::Test {
protected:
    test::TemporaryFolder folder;
    QSettings settings{
        QString::fromStdString((folder.path() / "settings.ini").string()), QSettings::IniFormat};
    // Without a store argument UserCredentials picks the store itself.
    UserCredentials credentials{settings};
};

TEST_F(SystemStoreTest, RemembersUntilTheKeyringIsLocked)
{
    credentials.save(ann, ann_password);
    // Proves that the store works before the lock; without this, the empty result below could come
    // from a save that never succeeded.
    ASSERT_EQ(credentials.load(), (QVariantList{ann, ann_password}));

    credentials::test::lock_every_collection();

    QVariantList loaded;
    const auto load_output = printed_by([&] { loaded = credentials.load(); });
    const auto save_output = printed_by([&] { credentials.save(ann, ann_new_password); });

    EXPECT_EQ(loaded, nothing_remembered());
    // rfind with position 0 can match only at index 0, so this tests for a prefix. What follows
    // the prefix is left open.
    EXPECT_EQ(load_output.rfind("Unable to load credentials.  Secret Service ", 0), 0U) << load_output;
    EXPECT_EQ(save_output.rfind("Unable to save credentials.  Secret Service ", 0), 0U) << save_output;
    EXPECT_FALSE(holds(save_output, ann_password) || holds(save_output, ann_new_password)) << save_output;
}

} // namespace
} // namespace talvero
