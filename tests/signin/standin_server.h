#pragma once

#include "server_process.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

class ServiceClient;

// The sign-in service's local stand-in (tools/standin/standin.py) run as a
// child process on a free port with its control endpoints.
class StandinServer {
public:
    StandinServer();
    ~StandinServer();

    // Starts the server and waits for its READY line; false (with `error`) on failure.
    bool start(QString* error);

    QString origin() const { return origin_; }
    // A client of the sign-in API, as the application builds it.
    std::shared_ptr<const ServiceClient> client() const;

    // Control requests; each runs on a thread of its own and is waited for.
    QJsonValue control(const QString& endpoint, const std::optional<QJsonValue>& data = QJsonObject()) const;
    void reset() const { control(QStringLiteral("_control/reset")); }
    void config(const QJsonObject& changes) const { control(QStringLiteral("_control/config"), changes); }
    void confirm(const QString& session) const;
    void expire(const QString& session) const;
    QJsonArray log() const;

    // A check of a session through the sign-in API, as the application sends it.
    QJsonObject check(const QString& session) const;

private:
    ServerProcess server_;
    QString origin_;
    std::shared_ptr<const ServiceClient> control_;
};

// Helpers over the server's request log.
int count_starts(const QJsonArray& log);
// Checks per session in the order served.
QStringList checked_sessions(const QJsonArray& log);
// When the server took each check of `session`, in milliseconds on its clock, in order.
QList<qint64> check_times(const QJsonArray& log, const QString& session);
// When the server took each QR request, in milliseconds on its clock, in order.
QList<qint64> start_times(const QJsonArray& log);
