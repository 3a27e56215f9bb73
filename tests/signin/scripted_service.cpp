/*
 * Blocks each service call on a condition variable until the test supplies a reply or the caller's
 * stop token fires. api() runs on background threads and adds a record to a shared list; the
 * test's methods read or change that record by its index. One mutex guards the list, and every
 * change to a record notifies all waiters, since api() and the test's wait functions sleep on the
 * same variable with different conditions.
 */
#include "scripted_service.h"

#include <QJsonObject>
#include <QThread>

#include <chrono>

QJsonValue ScriptedService::api(const QString& endpoint, const std::optional<QJsonValue>&, const QString&,
                                std::stop_token stop) const
{
    // The callbacks capture this copy and not the service object, so the records live as long as a
    // callback may use them.
    const std::shared_ptr<Calls> calls = calls_;
    qsizetype index = 0;
    {
        std::lock_guard lock(calls->mutex);
        // Size and append share one lock, so two calls arriving together get different numbers.
        // The index is kept instead of a reference, because a later append may move the records.
        index = calls->list.size();
        calls->list.append({endpoint, std::nullopt, false, false, false});
        calls->changed.notify_all();
    }
    // Each call comes on a QThread of its own (BackgroundThreads), whose
    // finished() comes from that thread once its work, and what the work did
    // after the call, is over. (Not a thread_local's destructor: the Windows
    // build misbehaves in those at a thread's end.)
    QThread* const thread = QThread::currentThread();
    // A direct connection runs the lambda in the finishing thread; a queued one would wait for the
    // event loop of the thread that owns the QThread object.
    QObject::connect(
        thread, &QThread::finished, thread,
        [calls, index] {
            std::lock_guard lock(calls->mutex);
            calls->list[index].thread_ended = true;
            calls->changed.notify_all();
        },
        Qt::DirectConnection);
    // Registered and destroyed with the mutex free: the callback takes it.
    std::stop_callback on_stop(stop, [calls, index] {
        std::lock_guard lock(calls->mutex);
        calls->list[index].stopped = true;
        calls->changed.notify_all();
    });
    std::optional<QJsonValue> reply;
    {
        std::unique_lock lock(calls->mutex);
        // The condition is tested before sleeping, so a stop requested before the call began is
        // not missed: the stop callback has then already run in its constructor.
        calls->changed.wait(lock, [&] { return calls->list[index].reply || calls->list[index].stopped; });
        calls->list[index].returned = true;
        reply = calls->list[index].reply;
        calls->changed.notify_all();
    }
    // When a call is both answered and stopped, the answer wins.
    if (reply)
        return *reply;
    return QJsonObject{{QStringLiteral("success"), false}, {QStringLiteral("message"), QStringLiteral("stopped")}};
}

int ScriptedService::call_count() const
{
    std::lock_guard lock(calls_->mutex);
    return static_cast<int>(calls_->list.size());
}

QString ScriptedService::endpoint(int call) const
{
    std::lock_guard lock(calls_->mutex);
    // value() gives a default record for a number not yet reached, so a test may poll this,
    // returned() and stopped() before the call arrives.
    return calls_->list.value(call).endpoint;
}

void ScriptedService::answer(int call, const QJsonValue& reply) const
{
    std::lock_guard lock(calls_->mutex);
    // Indexes directly, so the call must already have been recorded; the two wait functions need
    // the same.
    calls_->list[call].reply = reply;
    calls_->changed.notify_all();
}

bool ScriptedService::returned(int call) const
{
    std::lock_guard lock(calls_->mutex);
    return calls_->list.value(call).returned;
}

bool ScriptedService::stopped(int call) const
{
    std::lock_guard lock(calls_->mutex);
    return calls_->list.value(call).stopped;
}

bool ScriptedService::wait_returned(int call, int ms) const
{
    std::unique_lock lock(calls_->mutex);
    // False on timeout. The flag is set just before api() leaves, so the caller may still be
    // working on the reply; wait_thread_ended() covers that as well.
    return calls_->changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return calls_->list[call].returned; });
}

bool ScriptedService::wait_thread_ended(int call, int ms) const
{
    std::unique_lock lock(calls_->mutex);
    return calls_->changed.wait_for(lock, std::chrono::milliseconds(ms),
                                    [&] { return calls_->list[call].thread_ended; });
}
