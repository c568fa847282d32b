#pragma once

#include "common/json.h"

#include <string>
#include <vector>

namespace talvero {

class HttpError;

// The error codes of one identity-service error reply and their user texts.
class FirebaseErrors {
public:
    // Parses the reply body that `err` carries. A missing body or key throws
    // LookupError, a body that is not JSON InvalidValueError.
    explicit FirebaseErrors(const HttpError& err);

    // The text of the first code; throws LookupError when there is none.
    [[nodiscard]] std::string get_message() const;

    // {"error": code, "message": text} for every code, in order.
    [[nodiscard]] Json get() const;

    [[nodiscard]] const std::vector<std::string>& reasons() const noexcept { return _reasons; }

    // The user text of one code; "unknown error" for codes without one.
    [[nodiscard]] static std::string _explain(const std::string& reason);

private:
    [[nodiscard]] std::vector<std::string> _parse() const;

    Json _error;
    std::vector<std::string> _reasons;
};

} // namespace talvero
