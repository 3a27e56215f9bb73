#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>
#include <stop_token>

// What callers need of the sign-in service: one blocking call per api(), made
// on a background thread, which never throws and answers failures with a
// failure envelope {"success": false, "message": ...}. ServiceClient is the
// real one; tests script their own.
class ServiceApi {
public:
    virtual ~ServiceApi() = default;

    // GET when `data` is absent, POST of its JSON text otherwise; bearer only
    // for a non-empty token. A stop request on `stop` ends the wait at once.
    virtual QJsonValue api(const QString& endpoint, const std::optional<QJsonValue>& data = std::nullopt,
                           const QString& token = {}, std::stop_token stop = {}) const = 0;
};
