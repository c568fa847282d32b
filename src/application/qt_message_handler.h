#pragma once

#include <QtGlobal>

#include <string>

class QMessageLogContext;
class QString;

namespace talvero::application {

// One line for a Qt message: "<kind>: <message> (<file>:<line>, <file>)",
// with an empty file name where the context has none (release builds).
[[nodiscard]] std::string format_qt_message(
    QtMsgType type, const QMessageLogContext& context, const QString& message);

// Qt's message handler for the whole process: writes the line to standard
// output, not to the log. Runs on whichever thread Qt reports from.
void qt_message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message);

} // namespace talvero::application
