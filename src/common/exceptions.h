#pragma once

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace talvero {

// The failures that the program tells apart. Anything else a component
// throws derives from std::exception and passes the error guard.

// A reply whose status is a client or server error. `what()` is the HTTP
// client's status text ("404 Client Error: Not Found for url: ..."); the reply
// body is kept when the check that raised it keeps it.
class HttpError : public std::runtime_error {
public:
    HttpError(int status, const std::string& status_text, std::optional<std::string> body);

    [[nodiscard]] int status() const noexcept { return status_; }
    [[nodiscard]] const std::optional<std::string>& body() const noexcept { return body_; }

private:
    int status_;
    std::optional<std::string> body_;
};

// Raised by the account operations with a user-readable text.
class FirebaseException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// No connection was made: refused, unknown host, TLS failure, or a time-out
// while connecting.
class ConnectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The connection was made but the reply did not arrive in time.
class TimeoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Malformed input: JSON that does not parse, text invalid in its encoding,
// a malformed address, a device that matches no device or several.
class InvalidValueError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A key or position missing from a record that should hold it.
class LookupError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// The signalling WebSocket was closed with an error: a close code other than
// 1000 and 1001, or no completed closing handshake (code 1006).
class WebSocketClosedError : public std::runtime_error {
public:
    WebSocketClosedError(int code, std::string reason);

    [[nodiscard]] int code() const noexcept { return code_; }
    [[nodiscard]] const std::string& reason() const noexcept { return reason_; }

private:
    int code_;
    std::string reason_;
};

// The host refused the connection.
class ConnectionRefusedError : public ConnectionError {
public:
    using ConnectionError::ConnectionError;
};

// An address that cannot be used at all (wrong scheme, no host).
class InvalidAddressError : public InvalidValueError {
public:
    using InvalidValueError::InvalidValueError;
};

// The message of a caught failure: what() of a standard exception, an empty
// text for anything else.
[[nodiscard]] std::string failure_message(const std::exception_ptr& failure);

// Writes "<context>: <message>" as one line to the error output; for the
// boundaries (slots, thread entries, callbacks) that no failure may cross.
void report_to_error_output(const std::string& context, const std::exception_ptr& failure) noexcept;

} // namespace talvero
