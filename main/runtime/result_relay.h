#pragma once

#include "runtime/background_threads.h"
#include "runtime/runtime_log.h"

#include <QObject>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// Announces that one background result is ready. The work that produces the
// result owns the relay; the listener connects with a context object of its
// own, so a context destroyed before the result arrives never hears of it
// (Qt drops a queued call to a destroyed receiver and removes the connection).
class ResultRelay : public QObject {
    Q_OBJECT
signals:
    void arrived();
};

// Runs `work` on one of `threads` and hands its result to `deliver` on the
// thread of `context` (the interface thread), unless `context` is gone by
// then. False when no thread could be had; the work is dropped then.
template <class Work, class Deliver>
bool run_for(BackgroundThreads& threads, QObject* context, Work work, Deliver deliver)
{
    using Result = std::invoke_result_t<Work&>;
    auto relay = std::make_shared<ResultRelay>();
    auto result = std::make_shared<std::optional<Result>>();
    QObject::connect(
        relay.get(), &ResultRelay::arrived, context,
        [result, deliver = std::move(deliver)]() mutable { deliver(std::move(**result)); }, Qt::QueuedConnection);
    try {
        return threads.start([relay, result, work = std::move(work)]() mutable {
            result->emplace(work());
            emit relay->arrived();
        });
    } catch (const std::exception& error) {
        qCWarning(lcRuntime) << "no thread for background work:" << error.what();
        return false;
    }
}
