#pragma once

#include "common/exceptions.h"
#include "common/markup.h"

#include <concepts>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

namespace talvero {

// Shows one message on one page. The message is rich text: the pieces that
// came from outside are escaped (escaped_markup) by whoever composed it.
using ErrorPrinter = std::function<void(const std::string& message)>;

// The error table an owner keeps: read from the body of an HttpError.
template <class Owner> using ErrorTableOf = typename std::remove_cvref_t<decltype(Owner::errors)>::value_type;

// The object whose operation runs under the guard: it keeps the error table of
// the last service error reply and the printer of the page in front.
template <class Owner>
concept GuardedObject = requires(Owner& owner, const std::string& message, const HttpError& error)
{
    owner.errors = std::optional<ErrorTableOf<Owner>>{};
    owner.errors = ErrorTableOf<Owner>(error);
    {
        owner.errors->get_message()
        } -> std::convertible_to<std::string>;
    owner._show_error_info(message);
};

// Runs a user-triggered operation. Returns true when it completes (its own
// result is dropped). Failures a user can act on become one text for the
// owner's printer and the result false; every other failure, including one
// met while reading an identity error reply, reaches the caller.
template <GuardedObject Owner, std::invocable Operation> bool falseonfail(Owner& owner, Operation&& operation)
{
    owner.errors = std::nullopt;
    try {
        std::invoke(std::forward<Operation>(operation));
        return true;
    } catch (const HttpError& error) {
        owner.errors = ErrorTableOf<Owner>(error);
        owner._show_error_info(owner.errors->get_message());
    } catch (const FirebaseException& error) {
        owner._show_error_info(error.what());
    } catch (const ConnectionError&) {
        owner._show_error_info("Connection error occurred");
    } catch (const TimeoutError&) {
        owner._show_error_info("The request timed out. Check your connection");
    } catch (const InvalidValueError& error) {
        // Its text quotes what was read: a reply's bytes, an address, a
        // device's name.
        owner._show_error_info(escaped_markup(error.what()));
    }
    return false;
}

} // namespace talvero
