// A stand-in for the update library: exports the same C functions, appends
// each call with its arguments as one line to the file named by
// TALVERO_UPDATE_STAND_IN_RECORD, and answers a check by calling the
// callbacks named in TALVERO_UPDATE_STAND_IN_REPLY (comma-separated:
// found_update, error, cancelled, no_update, shutdown) from a thread of its
// own. With TALVERO_UPDATE_STAND_IN_TIMING=before-return the check returns
// only after that thread has made its calls. TALVERO_UPDATE_STAND_IN_KEY=refuse
// refuses every key; otherwise a key is accepted when it looks like a PEM
// public key with single line feeds.
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#if defined(_WIN32)
#define STAND_IN_EXPORT extern "C" __declspec(dllexport)
#else
#define STAND_IN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

using Callback = void (*)();

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string narrow(const wchar_t* text)
{
    std::string out;
    for (; *text != L'\0'; ++text) {
        out += *text < 0x80 ? static_cast<char>(*text) : '?';
    }
    return out;
}

class StandIn {
public:
    StandIn() = default;
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;
    StandIn(StandIn&&) = delete;
    StandIn& operator=(StandIn&&) = delete;

    // A program that never cleaned up leaves a line saying so.
    ~StandIn()
    {
        if (worker_.joinable()) {
            worker_.join();
            record("exit without win_sparkle_cleanup()");
        }
    }

    void record(const std::string& call)
    {
        const std::lock_guard lock(mutex_);
        const std::string file = environment("TALVERO_UPDATE_STAND_IN_RECORD");
        if (file.empty()) {
            return;
        }
        if (std::FILE* out = std::fopen(file.c_str(), "ab")) {
            std::fputs((call + "\n").c_str(), out);
            std::fclose(out);
        }
    }

    void set_callback(const std::string& name, Callback callback)
    {
        const std::lock_guard lock(mutex_);
        callbacks_[name] = callback;
    }

    // Called once, like the library's own check.
    void check()
    {
        worker_ = std::thread([this] { reply(); });
        if (environment("TALVERO_UPDATE_STAND_IN_TIMING") == "before-return") {
            worker_.join();
        }
    }

    void cleanup()
    {
        if (worker_.joinable()) {
            worker_.join();
        }
    }

private:
    void reply()
    {
        std::istringstream names(environment("TALVERO_UPDATE_STAND_IN_REPLY"));
        for (std::string name; std::getline(names, name, ',');) {
            Callback callback = nullptr;
            {
                const std::lock_guard lock(mutex_);
                const auto found = callbacks_.find(name);
                callback = found != callbacks_.end() ? found->second : nullptr;
            }
            if (callback != nullptr) {
                callback();
            }
        }
    }

    std::mutex mutex_;
    std::map<std::string, Callback> callbacks_;
    std::thread worker_;
};

StandIn& stand_in()
{
    static StandIn instance;
    return instance;
}

void set_callback(const char* setter, const std::string& name, Callback callback)
{
    stand_in().record(std::string(setter) + (callback != nullptr ? "(callback)" : "(null)"));
    stand_in().set_callback(name, callback);
}

} // namespace

STAND_IN_EXPORT void win_sparkle_set_did_find_update_callback(Callback callback)
{
    set_callback("win_sparkle_set_did_find_update_callback", "found_update", callback);
}

STAND_IN_EXPORT void win_sparkle_set_error_callback(Callback callback)
{
    set_callback("win_sparkle_set_error_callback", "error", callback);
}

STAND_IN_EXPORT void win_sparkle_set_update_cancelled_callback(Callback callback)
{
    set_callback("win_sparkle_set_update_cancelled_callback", "cancelled", callback);
}

STAND_IN_EXPORT void win_sparkle_set_did_not_find_update_callback(Callback callback)
{
    set_callback("win_sparkle_set_did_not_find_update_callback", "no_update", callback);
}

STAND_IN_EXPORT void win_sparkle_set_shutdown_request_callback(Callback callback)
{
    set_callback("win_sparkle_set_shutdown_request_callback", "shutdown", callback);
}

STAND_IN_EXPORT void win_sparkle_set_appcast_url(const char* url)
{
    stand_in().record(std::string("win_sparkle_set_appcast_url(") + url + ")");
}

STAND_IN_EXPORT void win_sparkle_set_app_details(
    const wchar_t* company_name, const wchar_t* app_name, const wchar_t* app_version)
{
    stand_in().record("win_sparkle_set_app_details(" + narrow(company_name) + ", " + narrow(app_name) + ", "
        + narrow(app_version) + ")");
}

STAND_IN_EXPORT int win_sparkle_set_dsa_pub_pem(const char* dsa_pub_pem)
{
    const std::string key(dsa_pub_pem);
    const bool accepted = environment("TALVERO_UPDATE_STAND_IN_KEY") != "refuse"
        && key.rfind("-----BEGIN PUBLIC KEY-----\n", 0) == 0
        && key.find("-----END PUBLIC KEY-----") != std::string::npos;
    stand_in().record(
        "win_sparkle_set_dsa_pub_pem(" + std::to_string(key.size()) + " bytes) -> " + (accepted ? "1" : "0"));
    return accepted ? 1 : 0;
}

STAND_IN_EXPORT void win_sparkle_init()
{
    stand_in().record("win_sparkle_init()");
}

STAND_IN_EXPORT void win_sparkle_check_update_with_ui()
{
    stand_in().record("win_sparkle_check_update_with_ui()");
    stand_in().check();
}

// Built once without it, as a library that lacks a function.
#if !defined(STAND_IN_WITHOUT_CLEANUP)
STAND_IN_EXPORT void win_sparkle_cleanup()
{
    stand_in().cleanup();
    stand_in().record("win_sparkle_cleanup()");
}
#endif
