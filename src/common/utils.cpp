#include "common/utils.h"

#include "build_settings.h"
#include "common/log_record_formatter.h"
#include "common/paths.h"
#include "common/talvero_timed_rotating_file_handler.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <spdlog/sinks/stdout_sinks.h>

namespace talvero {

namespace {

constexpr auto root_level = spdlog::level::info;
constexpr int rotation_interval_days = 1;
constexpr int rotated_files_kept = 7;
constexpr const char* media_library_folder = "ffmpeg";

// The outputs of the root configuration; loggers made later share them.
std::vector<spdlog::sink_ptr> root_sinks()
{
    return spdlog::default_logger()->sinks();
}

} // namespace

std::shared_ptr<spdlog::logger> get_logger(const std::string& name)
{
    if (auto existing = spdlog::get(name)) {
        return existing;
    }
    const auto sinks = root_sinks();
    auto logger = std::make_shared<spdlog::logger>(name, sinks.begin(), sinks.end());
    logger->set_level(root_level);
    try {
        spdlog::register_logger(logger);
    } catch (const spdlog::spdlog_ex&) {
        // Another thread registered it first.
        return spdlog::get(name);
    }
    return logger;
}

void init_logging()
{
    init_logging(platform::log_folder());
}

void init_logging(const std::filesystem::path& log_folder)
{
    auto standard_output = std::make_shared<spdlog::sinks::stdout_sink_mt>();
    auto file = std::make_shared<TalveroTimedRotatingFileHandler>(
        log_folder / "talvero.log", rotation_interval_days, rotated_files_kept);
    const std::vector<spdlog::sink_ptr> sinks{standard_output, file};
    for (const auto& sink : sinks) {
        sink->set_level(root_level);
        sink->set_formatter(make_log_record_formatter());
    }

    auto root = std::make_shared<spdlog::logger>("root", sinks.begin(), sinks.end());
    root->set_level(root_level);
    spdlog::set_default_logger(root);
    // Loggers made before the configuration keep working, through its outputs.
    spdlog::apply_all([&](const std::shared_ptr<spdlog::logger>& logger) {
        logger->sinks() = sinks;
        logger->set_level(root_level);
    });
}

void add_av_libs_to_path()
{
    if constexpr (build::installed_build) {
        prepend_to_search_path(platform::program_folder() / media_library_folder);
    }
}

void prepend_to_search_path(const std::filesystem::path& folder)
{
    const QString entry = QDir::toNativeSeparators(QString::fromStdU16String(folder.u16string()));
    const QByteArray separator = QByteArray::fromStdString(std::string(platform::search_path_separator()));
    qputenv("PATH", QFile::encodeName(entry) + separator + qgetenv("PATH"));
}

std::string quoted_prefix(std::string_view text, std::size_t largest_bytes)
{
    std::string quoted;
    for (const char byte : text.substr(0, largest_bytes)) {
        quoted += byte >= ' ' && byte <= '~' ? byte : '?';
    }
    if (text.size() > largest_bytes) {
        quoted += "...";
    }
    return quoted;
}

} // namespace talvero
