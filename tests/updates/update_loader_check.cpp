// Runs the update library's loader against the stand-in DLLs in a Windows
// process (under wine in CI): every function resolves by name and is
// called through our own pointer types, a missing file or function is
// reported, the library calls back from its own thread, and a library's own
// dependencies come from its folder, never from "PATH".
#include "platform/updates/loadable_library.h"
#include "platform/updates/update_library.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

int failures = 0;

void expect(bool condition, const std::string& what)
{
    std::printf("%s: %s\n", condition ? "ok" : "FAILED", what.c_str());
    if (!condition) {
        ++failures;
    }
}

std::vector<std::string> lines_of(const char* file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string load_failure(const std::filesystem::path& file)
{
    try {
        const talvero::platform::UpdateLibrary library(file);
    } catch (const talvero::platform::LibraryLoadError& error) {
        return error.what();
    }
    return {};
}

// The value of the dependent stand-in's function, or the load failure's text.
std::string dependent_value_of(const std::filesystem::path& file)
{
    try {
        const talvero::platform::LoadableLibrary library(file);
        return std::to_string(library.function<int (*)()>("dependent_value")());
    } catch (const talvero::platform::LibraryLoadError& error) {
        return error.what();
    }
}

std::atomic<int> found_updates{0};

void found_update()
{
    ++found_updates;
}

void ignore()
{
}

} // namespace

int main()
{
    constexpr const char* record = "update-calls.txt";
    std::remove(record);
    _putenv_s("TALVERO_UPDATE_STAND_IN_RECORD", record);
    _putenv_s("TALVERO_UPDATE_STAND_IN_REPLY", "found_update");
    _putenv_s("TALVERO_UPDATE_STAND_IN_TIMING", "before-return");

    const std::string on_path = (std::filesystem::current_path() / "on_path").string();
    _putenv_s("PATH", (on_path + ";" + std::getenv("PATH")).c_str());
    expect(dependent_value_of("beside/dependent_stand_in.dll") == "42",
        "a dependency beside the library is found: " + dependent_value_of("beside/dependent_stand_in.dll"));
    expect(dependent_value_of("apart/dependent_stand_in.dll").rfind("Cannot load ", 0) == 0,
        "a dependency only on PATH is not used: " + dependent_value_of("apart/dependent_stand_in.dll"));

    expect(load_failure("no-such-library.dll").rfind("Cannot load no-such-library.dll: ", 0) == 0,
        "a missing file is reported: " + load_failure("no-such-library.dll"));
    expect(load_failure("update_stand_in_without_cleanup.dll")
                .rfind("update_stand_in_without_cleanup.dll lacks win_sparkle_cleanup: ", 0)
            == 0,
        "a missing function is reported by name");

    {
        const talvero::platform::UpdateLibrary library("update_stand_in.dll");
        const auto& functions = library.functions();
        functions.set_did_find_update_callback(&found_update);
        functions.set_error_callback(&ignore);
        functions.set_update_cancelled_callback(&ignore);
        functions.set_did_not_find_update_callback(&ignore);
        functions.set_shutdown_request_callback(&ignore);
        functions.set_appcast_url("https://updates.test/updates/win/appcast.xml");
        functions.set_app_details(L"TalveroAI", L"TalveroApp", L"0.1.0.0");
        const int accepted
            = functions.set_dsa_pub_pem("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n");
        functions.init();
        functions.check_update_with_ui();
        functions.cleanup();
        expect(accepted == 1, "the key is accepted");
        expect(found_updates == 1, "the library called back from its thread");
    }

    const std::vector<std::string> expected{
        "win_sparkle_set_did_find_update_callback(callback)",
        "win_sparkle_set_error_callback(callback)",
        "win_sparkle_set_update_cancelled_callback(callback)",
        "win_sparkle_set_did_not_find_update_callback(callback)",
        "win_sparkle_set_shutdown_request_callback(callback)",
        "win_sparkle_set_appcast_url(https://updates.test/updates/win/appcast.xml)",
        "win_sparkle_set_app_details(TalveroAI, TalveroApp, 0.1.0.0)",
        "win_sparkle_set_dsa_pub_pem(57 bytes) -> 1",
        "win_sparkle_init()",
        "win_sparkle_check_update_with_ui()",
        "win_sparkle_cleanup()",
    };
    const std::vector<std::string> calls = lines_of(record);
    expect(calls == expected, "the stand-in saw every call with its arguments");
    for (const std::string& call : calls) {
        std::printf("  %s\n", call.c_str());
    }
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
