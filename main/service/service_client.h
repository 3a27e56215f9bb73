#pragma once

#include <QJsonValue>
#include <QSslConfiguration>
#include <QString>

#include <optional>

struct HttpAnswer;
class QNetworkRequest;
class QUrl;

// Client of the sign-in service: one blocking HTTPS call per api(), on the
// calling (background) thread. Never throws: failures come back as
// {"success": false, "message": "HTTP {code}" | "网络错误: {e}"}.
// Safe to call from several threads at once.
class ServiceClient {
public:
    ServiceClient(QString base_url, QSslConfiguration tls, int timeout_ms = 15000);

    // GET when `data` is absent, POST of its JSON text otherwise; bearer only for a non-empty token.
    QJsonValue api(const QString& endpoint, const std::optional<QJsonValue>& data = std::nullopt,
                   const QString& token = {}) const;

    const QString& base_url() const { return base_url_; }
    const QSslConfiguration& tls() const { return tls_; }

private:
    QNetworkRequest _request(const QUrl& url, const QString& token) const;
    QJsonValue _decode(const HttpAnswer& answer) const;

    QString base_url_;
    QSslConfiguration tls_;
    int timeout_ms_;
};
