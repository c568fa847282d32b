#pragma once

#include "auth/thread_with_return_value.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>
#include <optional>

namespace talvero::test {

// Runs `target` on a sign-in worker as the backend does, while this (GUI)
// thread keeps handling events, e.g. the request to open the browser.
template <class Result> std::optional<Result> run_on_worker(std::function<Result()> target)
{
    auth::ThreadWithReturnValue<Result> worker(
        std::move(target), std::nullopt, QStringLiteral("google-sign-in"));
    worker.start();
    constexpr int poll_ms = 10;
    while (!worker.wait(QDeadlineTimer(poll_ms))) {
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    return worker.join();
}

} // namespace talvero::test
