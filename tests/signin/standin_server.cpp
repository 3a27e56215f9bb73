#include "standin_server.h"

#include "service/service_client.h"
#include "service/tls_settings.h"

#include <QUrl>
#include <QUrlQuery>

#include <future>

namespace {

// Encoding keeps a session with reserved characters in one piece: "a&b" goes out as "a%26b", and
// session_of() turns it back when the log is read.
QString query_session(const QString& session) { return QString::fromLatin1(QUrl::toPercentEncoding(session)); }

QString request_path(const QJsonValue& entry) { return entry.toObject().value(QLatin1StringView("path")).toString(); }

qint64 request_ms(const QJsonValue& entry)
{
    // The log holds seconds as a fraction. Rounding, not truncating, keeps 12.345 at 12345 ms even
    // if the product falls slightly below it.
    return qRound64(entry.toObject().value(QLatin1StringView("time")).toDouble() * 1000);
}

// Compares the path without its query, and only its end, so the prefix of the API does not matter.
bool is_start(const QUrl& url) { return url.path().endsWith(QLatin1StringView("/wx_login_start.php")); }

bool is_check(const QUrl& url) { return url.path().endsWith(QLatin1StringView("/wx_login_check.php")); }

QString session_of(const QUrl& url)
{
    return QUrlQuery(url).queryItemValue(QStringLiteral("session_id"), QUrl::FullyDecoded);
}

}  // namespace

StandinServer::StandinServer() = default;

StandinServer::~StandinServer() = default;

bool StandinServer::start(QString* error)
{
    // Port 0 leaves the choice to the server, which is why its address has to be read from its
    // output.
    if (!server_.start(QStringLiteral("tools/standin/standin.py"),
                       {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--control")}, error))
        return false;
    const QString line = QString::fromUtf8(server_.first_line());
    if (!line.startsWith(QLatin1StringView("READY "))) {
        *error = QStringLiteral("unexpected first line: ") + line;
        return false;
    }
    // Skips the 6 characters of "READY ", leaving the origin.
    origin_ = line.mid(6);
    // Rooted at the bare origin, so it reaches both the control endpoints and the API, while
    // client() is rooted at the API path. Both take the certificate authority from the server's
    // state folder.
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
    // The lambda holds copies of all it uses, and get() waits for the reply before returning it.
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

// Passes nullopt explicitly, as check() does; left out, the argument would default to an empty
// object and be sent as data.
QJsonArray StandinServer::log() const { return control(QStringLiteral("_control/log"), std::nullopt).toArray(); }

QJsonObject StandinServer::check(const QString& session) const
{
    // The full API path is spelled out because the control client starts at the origin.
    return control(QStringLiteral("shipinxitong/api/wx_login_check.php?session_id=") + query_session(session),
                   std::nullopt)
        .toObject();
}

int count_starts(const QJsonArray& log) { return static_cast<int>(start_times(log).size()); }

QStringList checked_sessions(const QJsonArray& log)
{
    // Repeats are kept, so counting a session in the list gives its number of checks.
    QStringList sessions;
    for (const QJsonValue& entry : log) {
        const QUrl url(request_path(entry));
        if (is_check(url))
            sessions.append(session_of(url));
    }
    return sessions;
}

QList<qint64> check_times(const QJsonArray& log, const QString& session)
{
    QList<qint64> times;
    for (const QJsonValue& entry : log) {
        const QUrl url(request_path(entry));
        // Compares decoded values, so callers pass the session as the application knows it, not
        // its encoded form.
        if (is_check(url) && session_of(url) == session)
            times.append(request_ms(entry));
    }
    return times;
}

QList<qint64> start_times(const QJsonArray& log)
{
    QList<qint64> times;
    for (const QJsonValue& entry : log)
        if (is_start(QUrl(request_path(entry))))
            times.append(request_ms(entry));
    return times;
}
