#include "common/markup.h"

#include <QString>

namespace talvero {

std::string escaped_markup(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toHtmlEscaped().toStdString();
}

} // namespace talvero
