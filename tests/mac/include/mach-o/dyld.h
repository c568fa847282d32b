// Declares the one macOS call that the macOS sources make, so that
// scripts/check-mac can check them without the macOS SDK. Never built into
// a program.
#pragma once

#include <cstdint>

extern "C" int _NSGetExecutablePath(char* buffer, std::uint32_t* size);
