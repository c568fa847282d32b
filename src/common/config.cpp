#include "common/config.h"

#include "common/json.h"

#include <QFile>
#include <QString>

#include <fstream>
#include <iterator>

namespace talvero {

Json read_config_qt(const QString& path)
{
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        bytes = file.readAll();
        file.close();
    }
    return parse_json(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

Json read_config(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return parse_json(text);
}

} // namespace talvero
