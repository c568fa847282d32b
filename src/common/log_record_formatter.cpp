#include "common/log_record_formatter.h"

#include <spdlog/pattern_formatter.h>

#include <array>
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

// Appends one control character as its escape: "\\n", "\\r", "\\t", else "\\xHH".
void append_escaped(unsigned char control, spdlog::memory_buf_t& out)
{
    static constexpr std::string_view hex_digits = "0123456789abcdef";
    char named = 0;
    switch (control) {
    case '\n': named = 'n'; break;
    case '\r': named = 'r'; break;
    case '\t': named = 't'; break;
    default: break;
    }
    if (named != 0) {
        const std::array<char, 2> escape{'\\', named};
        out.append(escape.data(), escape.data() + escape.size());
        return;
    }
    const std::array<char, 4> escape{'\\', 'x', hex_digits[control >> 4U], hex_digits[control & 0xfU]};
    out.append(escape.data(), escape.data() + escape.size());
}

// The record's message with its control characters escaped: a text from
// outside that carries a line break cannot make a record of its own.
class EscapedMessageFlag final : public spdlog::custom_flag_formatter {
public:
    void format(
        const spdlog::details::log_msg& record, const std::tm& /*time*/, spdlog::memory_buf_t& out) override
    {
        for (const char character : std::string_view(record.payload.data(), record.payload.size())) {
            const auto byte = static_cast<unsigned char>(character);
            if (byte < 0x20U || byte == 0x7fU) {
                append_escaped(byte, out);
            } else {
                out.push_back(character);
            }
        }
    }

    [[nodiscard]] std::unique_ptr<custom_flag_formatter> clone() const override
    {
        return std::make_unique<EscapedMessageFlag>();
    }
};

} // namespace

std::unique_ptr<spdlog::formatter> make_log_record_formatter()
{
    auto formatter = std::make_unique<spdlog::pattern_formatter>();
    formatter->add_flag<LevelNameFlag>('*').add_flag<EscapedMessageFlag>('~').set_pattern(
        "%Y-%m-%d %H:%M:%S,%e - %* - %n:%# - %~");
    return formatter;
}

} // namespace talvero
