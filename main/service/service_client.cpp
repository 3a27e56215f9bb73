#include "service/service_client.h"

#include "runtime/outside_text.h"
#include "service/http_exchange.h"
#include "service/json_text.h"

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

// The description may quote the server (an address, a header), so it is cleaned.
QJsonValue network_failure(const QString& description)
{
    return failure(QStringLiteral("网络错误: ") + clean_outside_text(description));
}

QString seconds(int ms) { return QString::number(ms / 1000.0); }

QString byte_size(qint64 bytes)
{
    if (bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
    if (bytes % 1024 == 0)
        return QStringLiteral("%1 KiB").arg(bytes / 1024);
    return QStringLiteral("%1 B").arg(bytes);
}

// Qt's description of a transport failure; some of Qt's texts end in a colon
// with the cause left out ("Decompression failed: "), which is supplied here.
QString transport_error(const HttpAnswer& answer)
{
    QString text = answer.error_text.trimmed();
    if (!text.isEmpty() && !text.endsWith(u':'))
        return text;
    if (!text.isEmpty())
        text += u' ';
    // Qt reports a body it cannot unpack this way, and drops the header that named the coding.
    if (answer.error == QNetworkReply::UnknownContentError || answer.error == QNetworkReply::ProtocolFailure)
        return text + QStringLiteral("回复内容无法解压（压缩数据已损坏或不完整）");
    return text + QStringLiteral("传输失败（错误 %1）").arg(static_cast<int>(answer.error));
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

ServiceClient::ServiceClient(QString base_url, QSslConfiguration tls, ServiceLimits limits)
    : base_url_(std::move(base_url)), tls_(std::move(tls)), limits_(limits)
{
}

QNetworkRequest ServiceClient::_request(const QUrl& url, const QString& token) const
{
    QNetworkRequest request(url);
    request.setSslConfiguration(tls_);
    request.setTransferTimeout(limits_.wait_ms);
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
    switch (answer.cut) {
    case HttpAnswer::Cut::too_large:
        return network_failure(QStringLiteral("回复过大 (超过 %1)").arg(byte_size(limits_.max_body_bytes)));
    case HttpAnswer::Cut::deadline:
        return network_failure(QStringLiteral("请求超时 (超过 %1 s)").arg(seconds(limits_.call_ms)));
    case HttpAnswer::Cut::stopped: return network_failure(QStringLiteral("请求已取消"));
    case HttpAnswer::Cut::none:
    case HttpAnswer::Cut::wait_timed_out: break;
    }
    QString error;
    if (answer.status && (*answer.status < 200 || *answer.status > 299)) {
        // The service's own error envelope, when the body is one. Qt marks
        // such answers with an error of its own; a body cut short does not
        // parse and so also ends as "HTTP {code}".
        if (const auto parsed = parse_json(answer.body, &error))
            return *parsed;
        return failure(QStringLiteral("HTTP %1").arg(*answer.status));
    }
    if (answer.cut == HttpAnswer::Cut::wait_timed_out)
        return network_failure(QStringLiteral("连接超时 (%1 s)").arg(seconds(limits_.wait_ms)));
    if (answer.error != QNetworkReply::NoError || !answer.status)
        return network_failure(transport_error(answer));
    if (const auto parsed = parse_json(answer.body, &error))
        return *parsed;
    return network_failure(error);
}

QJsonValue ServiceClient::api(const QString& endpoint, const std::optional<QJsonValue>& data, const QString& token,
                              std::stop_token stop) const
{
    // A line break in the token would end the header and start another one.
    if (has_control_characters(token))
        return network_failure(QStringLiteral("令牌含有控制字符，请求未发送"));
    const ExchangeLimits exchange_limits{limits_.max_body_bytes, QDeadlineTimer(limits_.call_ms), std::move(stop)};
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
        const HttpAnswer answer =
            http_exchange(manager, _request(url, send_token ? token : QString()), method, body, exchange_limits);
        if (answer.cut != HttpAnswer::Cut::none || !answer.status || !is_redirect(*answer.status) ||
            answer.location.isEmpty())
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
