#pragma once

#include <QString>
#include <QVariant>

class QSettings;

namespace talvero::application {

// Stores one value and writes the settings file at once. A file that cannot
// be written loses the user's choice: that is logged at error level with the
// file's name, and the program goes on.
void write_setting(QSettings& settings, const QString& key, const QVariant& value);

} // namespace talvero::application
