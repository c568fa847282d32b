#pragma once

#include "application/page_printers.h"
#include "platform/tasks/task_runner.h"

#include <concepts>
#include <coroutine>
#include <type_traits>
#include <utility>

namespace talvero::application {

// A blocking call of a backend flow, run on the runner's pool; co_await
// resumes the flow on the GUI thread. On resumption the printers' texts that
// the call produced reach the pages first, and a flow whose owner closed
// meanwhile ends there: its late result is dropped.
template <typename Result> class FlowCall {
public:
    template <std::invocable Work>
    FlowCall(platform::TaskRunner& runner, PagePrinters& printers, const bool& closed, Work work)
        : call_(runner.call(std::move(work)))
        , printers_(&printers)
        , closed_(&closed)
    {
    }

    [[nodiscard]] bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) { call_.await_suspend(waiter); }
    Result await_resume()
    {
        if (*closed_) {
            throw platform::CallDropped{};
        }
        printers_->deliver_held();
        return call_.await_resume();
    }

private:
    platform::TaskRunner::Call<Result> call_;
    PagePrinters* printers_;
    const bool* closed_;
};

template <std::invocable Work>
[[nodiscard]] FlowCall<std::invoke_result_t<Work>> flow_call(
    platform::TaskRunner& runner, PagePrinters& printers, const bool& closed, Work work)
{
    return FlowCall<std::invoke_result_t<Work>>(runner, printers, closed, std::move(work));
}

} // namespace talvero::application
