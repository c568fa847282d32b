#include "common/config.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <gtest/gtest.h>

namespace talvero {
namespace {

class ResourcePath : public testing::TestWithParam<const char*> { };

TEST_P(ResourcePath, Opens)
{
    QFile file(QString::fromLatin1(GetParam()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << GetParam();
    EXPECT_GT(file.size(), 0);
}

INSTANTIATE_TEST_SUITE_P(Tree, ResourcePath,
    testing::Values(":/images/talvero-app_icon.icns", ":/images/logo.png", ":/images/logo_google.svg",
        ":/images/arrow-back.svg", ":/images/logout.svg", ":/images/settings.svg", ":/images/speaker.svg",
        ":/configs/firebase.json", ":/configs/client_secret_google.json", ":/package/win/dsa_pub.pem"));

TEST(Resources, ImagesHaveTheirForms)
{
    const QImage logo(QStringLiteral(":/images/logo.png"));
    EXPECT_EQ(logo.size(), QSize(349, 100));
    EXPECT_TRUE(logo.hasAlphaChannel());

    QImageReader icon(QStringLiteral(":/images/talvero-app_icon.icns"));
    EXPECT_EQ(icon.format(), "icns");
    EXPECT_FALSE(QIcon(QStringLiteral(":/images/talvero-app_icon.icns")).isNull());
}

TEST(Resources, ConfigurationDocumentsParse)
{
    const Json identity = read_config_qt(QStringLiteral(":/configs/firebase.json"));
    ASSERT_TRUE(identity.contains("apiKey"));
    EXPECT_EQ(identity["apiKey"].get<std::string>().size(), 39U);
    const std::vector<std::string> expected_members{"apiKey", "authDomain", "databaseURL", "storageBucket"};
    std::vector<std::string> members;
    for (const auto& item : identity.items()) {
        members.push_back(item.key());
    }
    EXPECT_EQ(members, expected_members);

    const Json google = read_config_qt(QStringLiteral(":/configs/client_secret_google.json"));
    ASSERT_TRUE(google.contains("installed"));
    EXPECT_EQ(google["installed"]["client_id"].get<std::string>().size(), 72U);
    EXPECT_EQ(google["installed"]["redirect_uris"].size(), 1U);
}

TEST(Resources, UpdateKeyInTextModeHasNoCarriageReturns)
{
    QFile binary(QStringLiteral(":/package/win/dsa_pub.pem"));
    ASSERT_TRUE(binary.open(QIODevice::ReadOnly));
    const QByteArray stored = binary.readAll();
    EXPECT_EQ(stored.size(), 2270);
    EXPECT_EQ(stored.count("\r\n"), 36);

    QFile text(QStringLiteral(":/package/win/dsa_pub.pem"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly | QIODevice::Text));
    const QByteArray key = text.readAll();
    EXPECT_FALSE(key.contains('\r'));
    EXPECT_EQ(key.count('\n'), 36);
    EXPECT_TRUE(key.startsWith("-----BEGIN PUBLIC KEY-----\n"));
    EXPECT_TRUE(key.endsWith("-----END PUBLIC KEY-----\n"));
}

} // namespace
} // namespace talvero
