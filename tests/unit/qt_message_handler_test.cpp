/*
 * Checks the one-line text made from a Qt message, then that the handler writes such a line to
 * standard output. The table calls format_qt_message directly for five message types and for a
 * context without a file. The last test calls qt_message_handler itself, without installing it in
 * Qt.
 */
#include "application/qt_message_handler.h"

#include <QMessageLogContext>
#include <QString>

#include <gtest/gtest.h>

namespace talvero::application {
namespace {

struct MessageCase {
    const char* name;
    QtMsgType type;
    const char* file;
    int line;
    const char* printed;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter; without it
// the struct would be printed as raw bytes.
void PrintTo(const MessageCase& message, std::ostream* out)
{
    *out << message.name;
}

class QtMessageHandlerTest : public testing::TestWithParam<MessageCase> { };

TEST_P(QtMessageHandlerTest, FormatsOneLine)
{
    const QMessageLogContext context(GetParam().file, GetParam().line, "void f()", "default");
    // The é is one UTF-16 unit in the message and the two bytes c3 a9 in the expected text, so the
    // line must come out as UTF-8.
    EXPECT_EQ(format_qt_message(GetParam().type, context, QStringLiteral("binding loop \u00e9")),
        GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(QtMessages, QtMessageHandlerTest,
    testing::Values(
        MessageCase{"warning", QtWarningMsg, "qrc:/qml/Stackview.qml", 12,
            "Warning: binding loop \xc3\xa9 (qrc:/qml/Stackview.qml:12, qrc:/qml/Stackview.qml)\n"},
        MessageCase{"info", QtInfoMsg, "a.cpp", 3, "Info: binding loop \xc3\xa9 (a.cpp:3, a.cpp)\n"},
        MessageCase{
            "critical", QtCriticalMsg, "a.cpp", 3, "critical: binding loop \xc3\xa9 (a.cpp:3, a.cpp)\n"},
        MessageCase{"fatal", QtFatalMsg, "a.cpp", 3, "fatal: binding loop \xc3\xa9 (a.cpp:3, a.cpp)\n"},
        MessageCase{"debug", QtDebugMsg, "a.cpp", 3, "Debug: binding loop \xc3\xa9 (a.cpp:3, a.cpp)\n"},
        // Release builds carry no source location.
        MessageCase{"no_location", QtWarningMsg, nullptr, 0, "Warning: binding loop \xc3\xa9 (:0, )\n"}),
    [](const testing::TestParamInfo<MessageCase>& param) { return std::string(param.param.name); });

TEST(QtMessageHandler, WritesTheLineToStandardOutput)
{
    const QMessageLogContext context("a.cpp", 7, "void f()", "default");
    // The capture stays in force until GetCapturedStdout ends it, so the two calls must stay
    // paired.
    testing::internal::CaptureStdout();
    qt_message_handler(QtCriticalMsg, context, QStringLiteral("disk full"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "critical: disk full (a.cpp:7, a.cpp)\n");
}

} // namespace
} // namespace talvero::application
