/*
 * Writes small documents byte by byte into a temporary folder and reads them back through
 * read_config_qt, which takes Qt paths and resources, and read_config, which takes file system
 * paths. A missing, broken or wrongly encoded document has to surface as InvalidValueError from
 * either reader that is given one here.
 */
#include "common/config.h"
#include "common/exceptions.h"
#include "temporary_folder.h"

#include <QString>

#include <gtest/gtest.h>

#include <fstream>

namespace talvero {
namespace {

QString qt_path(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// Binary mode keeps \r\n and \n as given on every platform. The stream is a temporary, so the file
// is flushed and closed before the caller reads it.
void write_bytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(ReadConfigQt, MissingResourceFailsAsInvalidJson)
{
    EXPECT_THROW((void)read_config_qt(QStringLiteral(":/configs/no-such-document.json")), InvalidValueError);
}

TEST(ReadConfigQt, WindowsLineEndsParseLikePlainOnes)
{
    const test::TemporaryFolder folder;
    write_bytes(folder.path() / "crlf.json", "{\r\n  \"apiKey\": \"k\",\r\n  \"list\": [1,\r\n 2]\r\n}\r\n");
    write_bytes(folder.path() / "lf.json", "{\n  \"apiKey\": \"k\",\n  \"list\": [1,\n 2]\n}\n");
    EXPECT_EQ(read_config_qt(qt_path(folder.path() / "crlf.json")),
        read_config_qt(qt_path(folder.path() / "lf.json")));
    // Equality alone would also hold for two equally wrong results, so one value is checked too.
    EXPECT_EQ(read_config_qt(qt_path(folder.path() / "crlf.json"))["apiKey"], "k");
}

TEST(ReadConfigQt, DocumentThatIsNotJsonOrNotUtf8Fails)
{
    const test::TemporaryFolder folder;
    write_bytes(folder.path() / "broken.json", "{\"apiKey\": ");
    // A lone 0xE9 is é in Latin-1; in UTF-8 it would need two continuation bytes, and a quote
    // follows instead.
    write_bytes(folder.path() / "latin1.json", "{\"name\": \"caf\xe9\"}");
    EXPECT_THROW((void)read_config_qt(qt_path(folder.path() / "broken.json")), InvalidValueError);
    EXPECT_THROW((void)read_config_qt(qt_path(folder.path() / "latin1.json")), InvalidValueError);
}

TEST(ReadConfig, ReadsAFileOfTheFileSystem)
{
    const test::TemporaryFolder folder;
    write_bytes(folder.path() / "doc.json", "{\"b\": 1, \"a\": \"caf\xc3\xa9\"}");
    const Json value = read_config(folder.path() / "doc.json");
    // "b" stands first in the text, so the keys keep the document's order and are not sorted.
    EXPECT_EQ(value.begin().key(), "b");
    EXPECT_EQ(value["a"], "caf\xc3\xa9");
    EXPECT_THROW((void)read_config(folder.path() / "missing.json"), InvalidValueError);
}

TEST(ProductConstants, NameTheProgram)
{
    EXPECT_EQ(APP_NAME, "TalveroApp");
    EXPECT_EQ(COMPANY_NAME, "TalveroAI");
}

} // namespace
} // namespace talvero
