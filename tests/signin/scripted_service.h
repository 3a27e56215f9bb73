#pragma once

#include "service/service_api.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

// A service client the test answers by hand. Each call is recorded and waits
// on its background thread until the test answers it, or until its stop
// token fires (then it returns a failure envelope, as the real client does).
class ScriptedService final : public ServiceApi {
public:
    QJsonValue api(const QString& endpoint, const std::optional<QJsonValue>& data = std::nullopt,
                   const QString& token = {}, std::stop_token stop = {}) const override;

    // Test side. Calls are numbered from 0 in the order they came in.
    int call_count() const;
    QString endpoint(int call) const;
    void answer(int call, const QJsonValue& reply) const;
    // True once the call has returned to its caller.
    bool returned(int call) const;
    // True when the caller asked the call to stop.
    bool stopped(int call) const;
    // Waits up to `ms` until the call has returned.
    bool wait_returned(int call, int ms = 15000) const;
    // Waits up to `ms` until the background thread that made the call has
    // ended: whatever it did with the answer (posting it to the interface
    // thread) is done by then.
    bool wait_thread_ended(int call, int ms = 15000) const;

private:
    struct Call {
        QString endpoint;
        std::optional<QJsonValue> reply;
        bool stopped = false;
        bool returned = false;
        bool thread_ended = false;
    };
    // Shared with the calls' threads, which may end after the service is gone.
    struct Calls {
        std::mutex mutex;
        std::condition_variable changed;
        QList<Call> list;
    };
    std::shared_ptr<Calls> calls_ = std::make_shared<Calls>();
};
