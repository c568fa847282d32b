#include "platform/audio/device_presence.h"

#include "common/c_handle.h"
#include "platform/capture/sound_server_source.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>

#include <chrono>
#include <optional>
#include <utility>

namespace talvero::platform {

namespace {

using Mainloop = CHandle<pa_mainloop, &pa_mainloop_free>;
using Context = CHandle<pa_context, &pa_context_unref>;
using Operation = CHandle<pa_operation, &pa_operation_unref>;

struct Lookup {
    bool done = false;
    bool found = false;
};

template <typename Info> void on_info(pa_context* /*context*/, const Info* info, int eol, void* data)
{
    auto& lookup = *static_cast<Lookup*>(data);
    if (eol != 0) {
        lookup.done = true;
    } else if (info != nullptr) {
        lookup.found = true;
    }
}

// A server that hangs must not hold the caller (the GUI thread at a start).
constexpr std::chrono::milliseconds answer_limit{300};

// Runs the loop for one round of events, waiting no later than `deadline`;
// false once it has passed or the loop fails.
bool run_once(pa_mainloop* loop, std::chrono::steady_clock::time_point deadline)
{
    const auto left
        = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
        return false;
    }
    return pa_mainloop_prepare(loop, static_cast<int>(left.count())) >= 0 && pa_mainloop_poll(loop) >= 0
        && pa_mainloop_dispatch(loop) >= 0;
}

struct Connection {
    Mainloop loop;
    Context context;
};

// A ready connection to the device's server; none when it does not answer
// in time. The connection is local and short: a few milliseconds.
std::optional<Connection> connect_to(
    const capture::SoundServerSource& device, std::chrono::steady_clock::time_point deadline)
{
    Mainloop loop(pa_mainloop_new());
    Context context(loop ? pa_context_new(pa_mainloop_get_api(loop.get()), "talvero device check") : nullptr);
    if (!context
        || pa_context_connect(context.get(), device.server ? device.server->c_str() : nullptr,
               PA_CONTEXT_NOAUTOSPAWN, nullptr)
            < 0) {
        return std::nullopt;
    }
    while (true) {
        const pa_context_state_t state = pa_context_get_state(context.get());
        if (state == PA_CONTEXT_READY) {
            return Connection{std::move(loop), std::move(context)};
        }
        if (!PA_CONTEXT_IS_GOOD(state) || !run_once(loop.get(), deadline)) {
            return std::nullopt;
        }
    }
}

// Asks the server for one sink or source by name; none when it does not
// answer in time.
std::optional<bool> server_has(const capture::SoundServerSource& device, Direction direction)
{
    const auto deadline = std::chrono::steady_clock::now() + answer_limit;
    const std::optional<Connection> connection = connect_to(device, deadline);
    if (!connection) {
        return std::nullopt;
    }
    pa_context* context = connection->context.get();
    pa_mainloop* loop = connection->loop.get();
    Lookup lookup;
    const Operation operation(direction == Direction::output
            ? pa_context_get_sink_info_by_name(
                context, device.source.c_str(), &on_info<pa_sink_info>, &lookup)
            : pa_context_get_source_info_by_name(
                context, device.source.c_str(), &on_info<pa_source_info>, &lookup));
    while (operation && !lookup.done) {
        if (!run_once(loop, deadline)) {
            return std::nullopt;
        }
    }
    pa_context_disconnect(context);
    return operation ? std::optional(lookup.found) : std::nullopt;
}

} // namespace

bool device_present(const std::string& device_name, Direction direction)
{
    const auto device = capture::sound_server_source(device_name);
    if (!device || device->source == "default") {
        return true;
    }
    return server_has(*device, direction).value_or(true);
}

bool sound_server_answers(const std::string& device_name)
{
    const auto device = capture::sound_server_source(device_name);
    if (!device) {
        return true;
    }
    const std::optional<Connection> connection
        = connect_to(*device, std::chrono::steady_clock::now() + answer_limit);
    if (connection) {
        pa_context_disconnect(connection->context.get());
    }
    return connection.has_value();
}

} // namespace talvero::platform
