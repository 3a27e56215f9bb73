#pragma once

#include "service/service_api.h"

#include <QJsonValue>
#include <QSslConfiguration>
#include <QString>

#include <optional>
#include <stop_token>

struct HttpAnswer;
class QNetworkRequest;
class QUrl;

// How long a call may take and how much it may read; tests make them small.
struct ServiceLimits {
    int wait_ms = 15000;                      // each connect and each wait for data
    int call_ms = 60000;                      // the whole call, redirects included
    qint64 max_body_bytes = 4 * 1024 * 1024;  // a longer reply is refused; ours are a few hundred bytes
};

// Client of the sign-in service: one blocking HTTPS call per api(), on the
// calling (background) thread. Never throws: failures come back as
// {"success": false, "message": "HTTP {code}" | "网络错误: {e}"}.
// Safe to call from several threads at once.
class ServiceClient final : public ServiceApi {
public:
    ServiceClient(QString base_url, QSslConfiguration tls, ServiceLimits limits = {});

    // GET when `data` is absent, POST of its JSON text otherwise; bearer only
    // for a non-empty token. A stop request on `stop` ends the wait at once
    // (the caller no longer wants the answer).
    QJsonValue api(const QString& endpoint, const std::optional<QJsonValue>& data = std::nullopt,
                   const QString& token = {}, std::stop_token stop = {}) const override;

    const QString& base_url() const { return base_url_; }
    const QSslConfiguration& tls() const { return tls_; }
    const ServiceLimits& limits() const { return limits_; }

private:
    QNetworkRequest _request(const QUrl& url, const QString& token) const;
    QJsonValue _decode(const HttpAnswer& answer) const;

    QString base_url_;
    QSslConfiguration tls_;
    ServiceLimits limits_;
};
