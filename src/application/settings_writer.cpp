/*
 * Writes a value through to the file and reads the status after sync(), since setValue() alone may
 * change only memory and not show a failed write.
 */
#include "application/settings_writer.h"

#include "common/utils.h"

#include <QSettings>

namespace talvero::application {

void write_setting(QSettings& settings, const QString& key, const QVariant& value)
{
    settings.setValue(key, value);
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        SPDLOG_LOGGER_ERROR(get_logger("application"), "The settings file {} cannot be written: {} is lost",
            settings.fileName().toStdString(), key.toStdString());
    }
}

} // namespace talvero::application
