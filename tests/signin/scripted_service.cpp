#include "scripted_service.h"

#include <QJsonObject>

#include <chrono>

QJsonValue ScriptedService::api(const QString& endpoint, const std::optional<QJsonValue>&, const QString&,
                                std::stop_token stop) const
{
    qsizetype index = 0;
    {
        std::lock_guard lock(mutex_);
        index = calls_.size();
        calls_.append({endpoint, std::nullopt, false, false});
        changed_.notify_all();
    }
    // Registered and destroyed with the mutex free: the callback takes it.
    std::stop_callback on_stop(stop, [this, index] {
        std::lock_guard lock(mutex_);
        calls_[index].stopped = true;
        changed_.notify_all();
    });
    std::optional<QJsonValue> reply;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return calls_[index].reply || calls_[index].stopped; });
        calls_[index].returned = true;
        reply = calls_[index].reply;
        changed_.notify_all();
    }
    if (reply)
        return *reply;
    return QJsonObject{{QStringLiteral("success"), false}, {QStringLiteral("message"), QStringLiteral("stopped")}};
}

int ScriptedService::call_count() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(calls_.size());
}

QString ScriptedService::endpoint(int call) const
{
    std::lock_guard lock(mutex_);
    return calls_.value(call).endpoint;
}

void ScriptedService::answer(int call, const QJsonValue& reply) const
{
    std::lock_guard lock(mutex_);
    calls_[call].reply = reply;
    changed_.notify_all();
}

bool ScriptedService::returned(int call) const
{
    std::lock_guard lock(mutex_);
    return calls_.value(call).returned;
}

bool ScriptedService::stopped(int call) const
{
    std::lock_guard lock(mutex_);
    return calls_.value(call).stopped;
}

bool ScriptedService::wait_returned(int call, int ms) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return calls_[call].returned; });
}
