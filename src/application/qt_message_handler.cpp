/*
 * Formats a Qt message as one line and writes it to standard output, without letting an exception
 * escape into Qt.
 */
#include "application/qt_message_handler.h"

#include <QMessageLogContext>
#include <QString>

#include <cstdio>

namespace talvero::application {

namespace {

const char* kind_text(QtMsgType type)
{
    switch (type) {
    case QtInfoMsg: return "Info";
    case QtWarningMsg: return "Warning";
    case QtCriticalMsg: return "critical";
    case QtFatalMsg: return "fatal";
    default: return "Debug";
    }
}

} // namespace

std::string format_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Building a std::string from a null pointer is undefined, hence the test.
    const std::string file = context.file != nullptr ? context.file : "";
    return std::string(kind_text(type)) + ": " + message.toStdString() + " (" + file + ':'
        + std::to_string(context.line) + ", " + file + ")\n";
}

void qt_message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    try {
        std::fputs(format_qt_message(type, context, message).c_str(), stdout);
        // Qt aborts the process after a fatal message, and a line still in the buffer would be
        // lost.
        std::fflush(stdout);
    } catch (...) {
        std::fputs("A Qt message could not be written\n", stderr);
    }
}

} // namespace talvero::application
