#include "common/log_record_formatter.h"

#include <spdlog/pattern_formatter.h>

#include <string_view>

namespace talvero {

namespace {

std::string_view level_name(spdlog::level::level_enum level)
{
    switch (level) {
    case spdlog::level::trace:
    case spdlog::level::debug: return "DEBUG";
    case spdlog::level::info: return "INFO";
    case spdlog::level::warn: return "WARNING";
    case spdlog::level::err: return "ERROR";
    case spdlog::level::critical: return "CRITICAL";
    case spdlog::level::off:
    case spdlog::level::n_levels: break;
    }
    return "NOTSET";
}

class LevelNameFlag final : public spdlog::custom_flag_formatter {
public:
    void format(
        const spdlog::details::log_msg& record, const std::tm& /*time*/, spdlog::memory_buf_t& out) override
    {
        const std::string_view name = level_name(record.level);
        out.append(name.data(), name.data() + name.size());
    }

    [[nodiscard]] std::unique_ptr<custom_flag_formatter> clone() const override
    {
        return std::make_unique<LevelNameFlag>();
    }
};

} // namespace

std::unique_ptr<spdlog::formatter> make_log_record_formatter()
{
    auto formatter = std::make_unique<spdlog::pattern_formatter>();
    formatter->add_flag<LevelNameFlag>('*').set_pattern("%Y-%m-%d %H:%M:%S,%e - %* - %n:%# - %v");
    return formatter;
}

} // namespace talvero
