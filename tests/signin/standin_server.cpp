#include "standin_server.h"

#include "service/service_client.h"
#include "service/tls_settings.h"

#include <QUrl>
#include <QUrlQuery>

#include <future>

namespace {

QString query_session(const QString& session) { return QString::fromLatin1(QUrl::toPercentEncoding(session)); }

QString request_path(const QJsonValue& entry) { return entry.toObject().value(QLatin1StringView("path")).toString(); }

}  // namespace

StandinServer::StandinServer() = default;

StandinServer::~StandinServer() = default;

bool StandinServer::start(QString* error)
{
    if (!server_.start(QStringLiteral("tools/standin/standin.py"),
                       {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--control")}, error))
        return false;
    const QString line = QString::fromUtf8(server_.first_line());
    if (!line.startsWith(QLatin1StringView("READY "))) {
        *error = QStringLiteral("unexpected first line: ") + line;
        return false;
    }
    origin_ = line.mid(6);
    control_ =
        std::make_shared<const ServiceClient>(origin_, make_tls_settings(server_.state_path(QStringLiteral("ca.pem"))));
    return true;
}

std::shared_ptr<const ServiceClient> StandinServer::client() const
{
    return std::make_shared<const ServiceClient>(origin_ + QStringLiteral("/shipinxitong/api"),
                                                 make_tls_settings(server_.state_path(QStringLiteral("ca.pem"))));
}

QJsonValue StandinServer::control(const QString& endpoint, const std::optional<QJsonValue>& data) const
{
    // Off this thread: the call blocks, and the interface thread runs no nested loop.
    auto client = control_;
    return std::async(std::launch::async, [client, endpoint, data] { return client->api(endpoint, data); }).get();
}

void StandinServer::confirm(const QString& session) const
{
    control(QStringLiteral("_control/confirm?session_id=") + query_session(session));
}

void StandinServer::expire(const QString& session) const
{
    control(QStringLiteral("_control/expire?session_id=") + query_session(session));
}

QJsonArray StandinServer::log() const { return control(QStringLiteral("_control/log"), std::nullopt).toArray(); }

QJsonObject StandinServer::check(const QString& session) const
{
    return control(QStringLiteral("shipinxitong/api/wx_login_check.php?session_id=") + query_session(session),
                   std::nullopt)
        .toObject();
}

int count_starts(const QJsonArray& log)
{
    int count = 0;
    for (const QJsonValue& entry : log)
        if (QUrl(request_path(entry)).path().endsWith(QLatin1StringView("/wx_login_start.php")))
            ++count;
    return count;
}

QStringList checked_sessions(const QJsonArray& log)
{
    QStringList sessions;
    for (const QJsonValue& entry : log) {
        const QUrl url(request_path(entry));
        if (url.path().endsWith(QLatin1StringView("/wx_login_check.php")))
            sessions.append(QUrlQuery(url).queryItemValue(QStringLiteral("session_id"), QUrl::FullyDecoded));
    }
    return sessions;
}
