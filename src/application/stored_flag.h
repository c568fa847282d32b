#pragma once

#include <QObject>
#include <QSettings>
#include <QString>

#include <optional>

namespace talvero::application {

// A flag of the settings store that is loaded lazily: while it is off, each
// read loads it again and emits it again; a write is stored at once.
class StoredFlag final : public QObject {
    Q_OBJECT

public:
    StoredFlag(QSettings& settings, QString key);

    [[nodiscard]] bool read();
    void write(bool value);
    // The flag as held here, without loading it.
    [[nodiscard]] bool held() const noexcept { return value_.value_or(false); }

Q_SIGNALS:
    void changed(bool value);

private:
    QSettings& settings_;
    QString key_;
    std::optional<bool> value_;
};

} // namespace talvero::application
