#pragma once

#include "runtime/background_threads.h"
#include "runtime/runtime_log.h"

#include <QObject>

#include <atomic>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

// Announces that a background result is ready. The work that produces the
// result holds the relay; the listener connects with a context object of its
// own, so a context destroyed before the result arrives never hears of it
// (Qt drops a queued call to a destroyed receiver and removes the connection).
class ResultRelay : public QObject {
    Q_OBJECT
signals:
    void arrived();
};

// The one way background work hands results to the interface thread: each
// send() from any thread reaches `deliver` on the thread of `context`, in
// the order sent, unless `context` is gone by then. Made on the thread of
// `context`; copies share the same road.
template <class Result>
class ResultSender {
public:
    template <class Deliver>
    ResultSender(QObject* context, Deliver deliver)
        : relay_(std::make_shared<ResultRelay>()), waiting_(std::make_shared<Waiting>())
    {
        QObject::connect(
            relay_.get(), &ResultRelay::arrived, context,
            [waiting = waiting_, deliver = std::move(deliver)]() mutable {
                std::unique_lock lock(waiting->mutex);
                Result result = std::move(waiting->results.front());
                waiting->results.pop_front();
                lock.unlock();
                deliver(std::move(result));
            },
            Qt::QueuedConnection);
        // Gone with the relay: a long-lived context gathers no connections.
        QObject::connect(
            context, &QObject::destroyed, relay_.get(),
            [waiting = std::weak_ptr<Waiting>(waiting_)] {
                if (const auto alive = waiting.lock())
                    alive->context_gone = true;
            },
            Qt::DirectConnection);
    }

    // Any thread.
    void send(Result result) const
    {
        {
            std::lock_guard lock(waiting_->mutex);
            waiting_->results.push_back(std::move(result));
        }
        emit relay_->arrived();
    }
    // Any thread: true once `context` is destroyed, so work nobody waits for
    // can be skipped or cut short.
    bool context_gone() const { return waiting_->context_gone; }

private:
    // Results sent and not yet delivered; the delivering side holds them too,
    // so they outlive the last sender.
    struct Waiting {
        std::mutex mutex;
        std::deque<Result> results;  // guarded by mutex
        std::atomic<bool> context_gone{false};
    };
    std::shared_ptr<ResultRelay> relay_;
    std::shared_ptr<Waiting> waiting_;
};

// Runs `work` on one of `threads` and hands its result to `deliver` on the
// thread of `context` (the interface thread), unless `context` is gone by
// then. False when no thread could be had; the work is dropped then.
template <class Work, class Deliver>
bool run_for(BackgroundThreads& threads, QObject* context, Work work, Deliver deliver)
{
    using Result = std::invoke_result_t<Work&>;
    const ResultSender<Result> sender(context, std::move(deliver));
    try {
        return threads.start([sender, work = std::move(work)]() mutable { sender.send(work()); });
    } catch (const std::exception& error) {
        qCWarning(lcRuntime) << "no thread for background work:" << error.what();
        return false;
    }
}
