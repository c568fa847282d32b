#pragma once

#include <spdlog/sinks/base_sink.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>

namespace talvero {

// A log file rolled over by days, counted from the file's last change rather
// than from midnight. The rolled file is named after the local date on which
// its period began ("talvero.log.2023-07-24"); only the newest
// `backup_count` rolled files are kept. The file's folder is created with its
// parents; every record is flushed when written. When the file cannot be
// reopened after a rollover, each later record tries again.
class TalveroTimedRotatingFileHandler final : public spdlog::sinks::base_sink<std::mutex> {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // Throws std::filesystem::filesystem_error or std::runtime_error when the
    // folder or the file cannot be created.
    explicit TalveroTimedRotatingFileHandler(std::filesystem::path filename, int interval_days = 1,
        int backup_count = 0, Clock clock = &std::chrono::system_clock::now);

protected:
    void sink_it_(const spdlog::details::log_msg& record) override;
    void flush_() override;

private:
    [[nodiscard]] std::time_t now() const;
    void open();
    void do_rollover(std::time_t now);
    void delete_surplus_rolled_files() const;

    std::filesystem::path filename_;
    std::time_t interval_s_;
    int backup_count_;
    Clock clock_;
    std::ofstream stream_;
    std::time_t rollover_at_ = 0;
};

} // namespace talvero
