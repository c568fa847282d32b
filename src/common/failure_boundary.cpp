#include "common/failure_boundary.h"

#include <cstdio>
#include <exception>

namespace talvero {

void write_current_failure(std::string_view where) noexcept
{
    const auto length = static_cast<int>(where.size());
    try {
        throw;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%.*s failed: %s\n", length, where.data(), failure.what());
    } catch (...) {
        std::fprintf(stderr, "%.*s failed with an unknown error\n", length, where.data());
    }
    std::fflush(stderr);
}

} // namespace talvero
