#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace talvero::platform {

// A shared library or DLL failed to load, or lacks a function.
class LibraryLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A shared library opened at run time and released with this object: dlopen
// on Linux and macOS (where it stays mapped until the process ends),
// LoadLibraryExW on Windows (its dependencies searched in its own folder and
// System32 only). Kept free of Qt so that the
// Windows build of it compiles with a plain cross compiler.
class LoadableLibrary {
public:
    // Throws LibraryLoadError with the system's description when the file
    // cannot be loaded.
    explicit LoadableLibrary(const std::filesystem::path& file);
    ~LoadableLibrary();
    LoadableLibrary(const LoadableLibrary&) = delete;
    LoadableLibrary& operator=(const LoadableLibrary&) = delete;
    LoadableLibrary(LoadableLibrary&&) = delete;
    LoadableLibrary& operator=(LoadableLibrary&&) = delete;

    // The exported function of that name. Throws LibraryLoadError naming it
    // when the library has none.
    template <typename Function> [[nodiscard]] Function function(const char* name) const
    {
        return reinterpret_cast<Function>(address_of(name));
    }

    [[nodiscard]] const std::filesystem::path& file() const noexcept { return file_; }

private:
    using Address = void (*)();
    [[nodiscard]] Address address_of(const char* name) const;

    std::filesystem::path file_;
    void* handle_ = nullptr;
};

} // namespace talvero::platform
