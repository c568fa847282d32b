#pragma once

#include "build_settings.h"

#include "common/json.h"

#include <filesystem>
#include <string_view>

class QString;

namespace talvero {

inline constexpr std::string_view APP_NAME = "TalveroApp";
inline constexpr std::string_view COMPANY_NAME = "TalveroAI";
inline constexpr std::string_view COMPANY_DOMAIN = build::company_domain;

// Texts of the program file's version record; nothing reads them at run time.
inline constexpr std::string_view PRODUCT_NAME = "Talvero application";
inline constexpr std::string_view PRODUCT_DESCRIPTION = "voice conversion application";
inline constexpr std::string_view FILE_DESCRIPTION = PRODUCT_DESCRIPTION;
inline constexpr std::string_view INTERNAL_NAME = "Talvero App";
inline constexpr std::string_view ORIGINAL_FILENAME = "TalveroApp.exe";
inline constexpr std::string_view APP_ID_DARWIN = build::app_id_darwin;
inline constexpr std::string_view INSTALL_FILE_PATH = "dist\\*";

// Parses the UTF-8 JSON document stored at a Qt resource path. A resource
// that cannot be opened reads as empty text, which fails as invalid JSON.
// Throws InvalidValueError.
Json read_config_qt(const QString& path);

// Parses the UTF-8 JSON document of a file of the file system.
// Throws InvalidValueError.
Json read_config(const std::filesystem::path& path);

} // namespace talvero
