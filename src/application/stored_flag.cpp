/*
 * Caches only an on value: until value_ holds true, read() loads the flag and emits again. write()
 * stores before it emits, so receivers find the new value.
 */
#include "application/stored_flag.h"

#include "application/settings_writer.h"

#include <utility>

namespace talvero::application {

StoredFlag::StoredFlag(QSettings& settings, QString key)
    : settings_(settings)
    , key_(std::move(key))
{
}

bool StoredFlag::read()
{
    if (!value_.value_or(false)) {
        value_ = settings_.value(key_, false).toBool();
        Q_EMIT changed(*value_);
    }
    return *value_;
}

void StoredFlag::write(bool value)
{
    value_ = value;
    write_setting(settings_, key_, value);
    Q_EMIT changed(value);
}

} // namespace talvero::application
