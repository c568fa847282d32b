/*
 * Checks that the files compiled into the program as Qt resources can be opened and have the
 * expected content. The documents come from a tree that is already registered when the tests
 * start, while the images need the page tree, which the PageResources fixture registers. Beyond
 * opening, the tests check image sizes and formats, the members of two JSON documents and the line
 * ends of a key file.
 */
#include "application/page_resources.h"
#include "common/config.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <gtest/gtest.h>

namespace talvero {
namespace {

// An ASSERT in here leaves only this helper, not the calling test. The path goes into the message
// because a failure is reported at this line, whichever case called it.
void expect_opens(const char* path)
{
    QFile file(QString::fromLatin1(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    EXPECT_GT(file.size(), 0);
}

// The base layer's tree, which the test's main registers.
class DocumentPath : public testing::TestWithParam<const char*> { };

TEST_P(DocumentPath, Opens)
{
    expect_opens(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Tree, DocumentPath,
    testing::Values(
        ":/configs/firebase.json", ":/configs/client_secret_google.json", ":/package/win/dsa_pub.pem"));

// The window's tree, which start-up registers beside the base layer's.
class PageResources : public testing::Test {
protected:
    // Runs once for each test suite that uses the fixture, so once for PageResources and once for
    // the ImagePath suite: registering must bear being repeated in one process.
    static void SetUpTestSuite() { application::register_page_resources(); }
};

// PageResources already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ImagePath : public PageResources, public testing::WithParamInterface<const char*> { };

TEST_P(ImagePath, Opens)
{
    expect_opens(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Tree, ImagePath,
    testing::Values(":/images/talvero-app_icon.icns", ":/images/talvero-app_icon.png", ":/images/logo.png",
        ":/images/logo_google.svg", ":/images/arrow-back.svg", ":/images/logout.svg", ":/images/settings.svg",
        ":/images/speaker.svg"));

TEST_F(PageResources, ImagesHaveTheirForms)
{
    const QImage logo(QStringLiteral(":/images/logo.png"));
    // An image that failed to load has size 0 by 0, so this also catches a missing or undecodable
    // file.
    EXPECT_EQ(logo.size(), QSize(349, 100));
    EXPECT_TRUE(logo.hasAlphaChannel());

    QImageReader icon(QStringLiteral(":/images/talvero-app_icon.icns"));
    EXPECT_EQ(icon.format(), "icns");
    EXPECT_FALSE(QIcon(QStringLiteral(":/images/talvero-app_icon.icns")).isNull());
}

TEST(Resources, ConfigurationDocumentsParse)
{
    const Json identity = read_config_qt(QStringLiteral(":/configs/firebase.json"));
    // An ASSERT, because the lookup below on a const object requires the member to exist.
    ASSERT_TRUE(identity.contains("apiKey"));
    EXPECT_EQ(identity["apiKey"].get<std::string>().size(), 39U);
    const std::vector<std::string> expected_members{"apiKey", "authDomain", "databaseURL", "storageBucket"};
    std::vector<std::string> members;
    for (const auto& item : identity.items()) {
        members.push_back(item.key());
    }
    // Compares names and order exactly, so an added member fails as well as a missing one.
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
    // The stored file must keep its CRLF line ends: with plain LF it would have 2270 - 36 = 2234
    // bytes and no such pair.
    EXPECT_EQ(stored.count("\r\n"), 36);

    QFile text(QStringLiteral(":/package/win/dsa_pub.pem"));
    // The Text flag turns each CRLF into LF on reading, so the 36 pairs counted above come back as
    // 36 newlines.
    ASSERT_TRUE(text.open(QIODevice::ReadOnly | QIODevice::Text));
    const QByteArray key = text.readAll();
    EXPECT_FALSE(key.contains('\r'));
    EXPECT_EQ(key.count('\n'), 36);
    EXPECT_TRUE(key.startsWith("-----BEGIN PUBLIC KEY-----\n"));
    EXPECT_TRUE(key.endsWith("-----END PUBLIC KEY-----\n"));
}

} // namespace
} // namespace talvero
