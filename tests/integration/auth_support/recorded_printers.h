#pragma once

#include "auth/hub.h"

#include <mutex>
#include <string>
#include <vector>

namespace talvero::test {

// The five error printers of the session facade, each recording what it was
// given under its own name. Safe to call from the sign-in worker.
class RecordedPrinters {
public:
    struct Shown {
        std::string printer;
        std::string message;
        bool operator==(const Shown&) const = default;
    };

    void install(auth::AuthorizationHub& hub)
    {
        hub.set_error_printers(printer("login"), printer("signup"), printer("social_login"),
            printer("social_signup"), printer("reset_pwd"));
    }

    [[nodiscard]] std::vector<Shown> shown() const
    {
        const std::scoped_lock lock(mutex_);
        return shown_;
    }

private:
    ErrorPrinter printer(std::string name)
    {
        return [this, name = std::move(name)](const std::string& message) {
            const std::scoped_lock lock(mutex_);
            shown_.push_back({name, message});
        };
    }

    mutable std::mutex mutex_;
    std::vector<Shown> shown_;
};

inline void PrintTo(const RecordedPrinters::Shown& shown, std::ostream* out)
{
    *out << shown.printer << ": " << shown.message;
}

} // namespace talvero::test
