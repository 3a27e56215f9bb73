#include "service_client.h"

#include "http_exchange.h"
#include "json_text.h"

#include <config.h>

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

namespace {

constexpr int MAX_REDIRECTS = 10;

QJsonValue failure(const QString& message)
{
    return QJsonObject{{QStringLiteral("success"), false}, {QStringLiteral("message"), message}};
}

QJsonValue network_failure(const QString& description)
{
    return failure(QStringLiteral("网络错误: ") + description);
}

bool is_http(const QUrl& url)
{
    return url.scheme() == QLatin1StringView("https") || url.scheme() == QLatin1StringView("http");
}

bool same_origin(const QUrl& a, const QUrl& b)
{
    const int default_port = a.scheme() == QLatin1StringView("https") ? 443 : 80;
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port(default_port) == b.port(default_port);
}

bool is_redirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

ServiceClient::ServiceClient(QString base_url, QSslConfiguration tls, int timeout_ms)
    : base_url_(std::move(base_url)), tls_(std::move(tls)), timeout_ms_(timeout_ms)
{
}

QNetworkRequest ServiceClient::_request(const QUrl& url, const QString& token) const
{
    QNetworkRequest request(url);
    request.setSslConfiguration(tls_);
    request.setTransferTimeout(timeout_ms_);
    // Redirects are followed here, by hand, to keep the credential at home.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // One connection per call, closed after the answer: plain HTTP/1.1.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setHeader(QNetworkRequest::UserAgentHeader, QString(QStringLiteral("OrvaneVideo/") + config::APP_VERSION));
    request.setRawHeader(QByteArrayLiteral("Connection"), QByteArrayLiteral("close"));
    if (!token.isEmpty())
        request.setRawHeader(QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + token.toUtf8());
    return request;
}

QJsonValue ServiceClient::_decode(const HttpAnswer& answer) const
{
    QString error;
    if (answer.status && (*answer.status < 200 || *answer.status > 299)) {
        // The service's own error envelope, when the body is one. Qt marks
        // such answers with an error of its own; a body cut short does not
        // parse and so also ends as "HTTP {code}".
        if (const auto parsed = parse_json(answer.body, &error))
            return *parsed;
        return failure(QStringLiteral("HTTP %1").arg(*answer.status));
    }
    if (answer.timed_out)
        return network_failure(QStringLiteral("连接超时 (%1 s)").arg(timeout_ms_ / 1000.0));
    if (answer.error != QNetworkReply::NoError || !answer.status)
        return network_failure(answer.error_text);
    if (const auto parsed = parse_json(answer.body, &error))
        return *parsed;
    return network_failure(error);
}

QJsonValue ServiceClient::api(const QString& endpoint, const std::optional<QJsonValue>& data,
                              const QString& token) const
{
    QNetworkAccessManager manager;
    use_system_proxy(manager);

    // The endpoint goes out as written, query included: no escaping added.
    const QUrl origin = QUrl::fromEncoded((base_url_ + u'/' + endpoint).toUtf8(), QUrl::TolerantMode);
    QUrl url = origin;
    QByteArray method = data ? QByteArrayLiteral("POST") : QByteArrayLiteral("GET");
    const QByteArray body = data ? json_text(*data) : QByteArray();
    bool send_token = !token.isEmpty();

    for (int hop = 0;; ++hop) {
        if (!is_http(url))
            return network_failure(QStringLiteral("不支持的地址: ") + url.toDisplayString());
        const HttpAnswer answer = http_exchange(manager, _request(url, send_token ? token : QString()), method, body);
        if (!answer.status || !is_redirect(*answer.status) || answer.location.isEmpty())
            return _decode(answer);
        if (hop == MAX_REDIRECTS)
            return network_failure(QStringLiteral("重定向次数过多"));
        const QUrl next = url.resolved(QUrl::fromEncoded(answer.location, QUrl::TolerantMode));
        if (url.scheme() == QLatin1StringView("https") && next.scheme() != QLatin1StringView("https"))
            return network_failure(QStringLiteral("拒绝从 HTTPS 重定向到 ") + next.toDisplayString());
        // The credential stays with the service: once the chain has left its
        // origin, it is not sent again.
        send_token = send_token && same_origin(next, origin);
        if (*answer.status == 303 || ((*answer.status == 301 || *answer.status == 302) && method == "POST"))
            method = QByteArrayLiteral("GET");
        url = next;
    }
}
