#pragma once

#include "runtime/background_threads.h"
#include "runtime/runtime_log.h"

#include <QObject>

#include <atomic>
#include <deque>
#include <exception>
#include <functional>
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

namespace result_relay {

// Starts `task` on one of `threads`; false when no thread could be had.
inline bool start(BackgroundThreads& threads, std::function<void()> task)
{
    try {
        return threads.start(std::move(task));
    } catch (const std::exception& error) {
        qCWarning(lcRuntime) << "no thread for background work:" << error.what();
        return false;
    }
}

}  // namespace result_relay

// Runs `work` on one of `threads` and hands its result to `deliver` on the
// thread of `context` (the interface thread), unless `context` is gone by
// then. False when no thread could be had; the work is dropped then.
template <class Work, class Deliver>
bool run_for(BackgroundThreads& threads, QObject* context, Work work, Deliver deliver)
{
    using Result = std::invoke_result_t<Work&>;
    const ResultSender<Result> sender(context, std::move(deliver));
    return result_relay::start(threads, [sender, work = std::move(work)]() mutable { sender.send(work()); });
}

// Asked by long work between its steps: true once it should give up.
using StopAsked = std::function<bool()>;

// As run_for, for long work that can end early: `work` is given a StopAsked
// that turns true once `context` is gone or the app asks background work to
// stop (shutdown), and the result of work that was asked to stop is not
// delivered.
template <class Work, class Deliver>
bool run_stoppable_for(BackgroundThreads& threads, QObject* context, Work work, Deliver deliver)
{
    using Result = std::invoke_result_t<Work&, const StopAsked&>;
    const ResultSender<Result> sender(context, std::move(deliver));
    return result_relay::start(threads, [sender, work = std::move(work)]() mutable {
        const StopAsked stop = [&sender] { return sender.context_gone() || stop_requested(); };
        Result result = work(stop);
        if (!stop())
            sender.send(std::move(result));
    });
}
