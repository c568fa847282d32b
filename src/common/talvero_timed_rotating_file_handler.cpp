#include "common/talvero_timed_rotating_file_handler.h"

#include <QDateTime>
#include <QString>

#include <algorithm>
#include <regex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace talvero {

namespace {

constexpr std::time_t seconds_per_day = 24 * 60 * 60;

std::time_t to_time_t(std::chrono::system_clock::time_point moment)
{
    return std::chrono::system_clock::to_time_t(moment);
}

QDateTime local(std::time_t moment)
{
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(moment));
}

// The local date of the period's start; across a change of daylight-saving
// time the moment is shifted by the hour that the change added or took away.
std::string period_suffix(std::time_t period_start, std::time_t now)
{
    const bool dst_then = local(period_start).isDaylightTime();
    const bool dst_now = local(now).isDaylightTime();
    std::time_t moment = period_start;
    if (dst_then != dst_now) {
        moment += dst_now ? 3600 : -3600;
    }
    return local(moment).toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

} // namespace

TalveroTimedRotatingFileHandler::TalveroTimedRotatingFileHandler(
    std::filesystem::path filename, int interval_days, int backup_count, Clock clock)
    : filename_(std::move(filename))
    , interval_s_(static_cast<std::time_t>(interval_days) * seconds_per_day)
    , backup_count_(backup_count)
    , clock_(std::move(clock))
{
    if (filename_.has_parent_path()) {
        std::filesystem::create_directories(filename_.parent_path());
    }
    std::error_code no_file;
    const auto changed = std::filesystem::last_write_time(filename_, no_file);
    const std::time_t period_start = no_file ? now() : to_time_t(std::chrono::file_clock::to_sys(changed));
    rollover_at_ = period_start + interval_s_;
    open();
}

std::time_t TalveroTimedRotatingFileHandler::now() const
{
    return to_time_t(clock_());
}

void TalveroTimedRotatingFileHandler::open()
{
    stream_.open(filename_, std::ios::binary | std::ios::app);
    if (!stream_) {
        throw std::runtime_error("Unable to open the log file " + filename_.string());
    }
}

void TalveroTimedRotatingFileHandler::sink_it_(const spdlog::details::log_msg& record)
{
    if (const std::time_t current = now(); current >= rollover_at_) {
        do_rollover(current);
    }
    // A file that could not be reopened at the rollover is tried again with
    // every record, so that one failure does not lose all later records.
    if (!stream_.is_open()) {
        open();
    }
    spdlog::memory_buf_t formatted;
    formatter_->format(record, formatted);
    stream_.write(formatted.data(), static_cast<std::streamsize>(formatted.size()));
    stream_.flush();
    if (!stream_) {
        stream_.clear();
        throw spdlog::spdlog_ex("Failed writing to the log file " + filename_.string());
    }
}

void TalveroTimedRotatingFileHandler::flush_()
{
    stream_.flush();
}

void TalveroTimedRotatingFileHandler::do_rollover(std::time_t now)
{
    stream_.close();
    const std::filesystem::path rolled
        = filename_.string() + '.' + period_suffix(rollover_at_ - interval_s_, now);
    // The next period starts now, not where the old one was due to end; set
    // first, so that a rollover that fails half-way is not repeated over the
    // file it has already rolled.
    rollover_at_ = now + interval_s_;
    std::filesystem::remove(rolled);
    if (std::filesystem::exists(filename_)) {
        std::filesystem::rename(filename_, rolled);
    }
    if (backup_count_ > 0) {
        delete_surplus_rolled_files();
    }
    open();
}

void TalveroTimedRotatingFileHandler::delete_surplus_rolled_files() const
{
    static const std::regex date_part(R"(\d{4}-\d{2}-\d{2}(\.[A-Za-z0-9_]+)?)");
    const std::string prefix = filename_.filename().string() + '.';
    std::vector<std::filesystem::path> rolled_files;
    for (const auto& entry : std::filesystem::directory_iterator(filename_.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.starts_with(prefix)
            && std::regex_match(name.substr(prefix.size()), date_part)) {
            rolled_files.push_back(entry.path());
        }
    }
    if (rolled_files.size() <= static_cast<std::size_t>(backup_count_)) {
        return;
    }
    std::ranges::sort(rolled_files);
    const auto surplus = rolled_files.size() - static_cast<std::size_t>(backup_count_);
    for (std::size_t i = 0; i < surplus; ++i) {
        std::filesystem::remove(rolled_files[i]);
    }
}

} // namespace talvero
