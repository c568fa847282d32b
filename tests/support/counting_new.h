#pragma once

#include <cstddef>

namespace talvero::test {

// The number of allocations the process has made so far. Only a program
// that compiles counting_new.cpp in (it replaces the global operator new)
// counts; link it into no other.
[[nodiscard]] std::size_t allocations_so_far() noexcept;

} // namespace talvero::test
