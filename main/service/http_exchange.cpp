#include "service/http_exchange.h"

#include "runtime/background_threads.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkRequest>
#include <QTimer>

#include <climits>
#include <memory>

namespace {

// Qt holds at most this much of a body unread; the rest waits in the socket
// until the body read so far has been counted.
constexpr qint64 READ_BUFFER_BYTES = 64 * 1024;
// How often a waiting exchange looks whether it is still wanted.
constexpr int STOP_CHECK_MS = 50;

class SystemProxyFactory : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override { return systemProxyForQuery(query); }
};

}  // namespace

void use_system_proxy(QNetworkAccessManager& manager) { manager.setProxyFactory(new SystemProxyFactory); }

HttpAnswer http_exchange(QNetworkAccessManager& manager, const QNetworkRequest& request, const QByteArray& method,
                         const QByteArray& body, const ExchangeLimits& limits)
{
    std::unique_ptr<QNetworkReply> reply(method == "POST" ? manager.post(request, body) : manager.get(request));
    reply->setReadBufferSize(READ_BUFFER_BYTES);

    HttpAnswer answer;
    const auto cut = [&](HttpAnswer::Cut why) {
        if (answer.cut == HttpAnswer::Cut::none)
            answer.cut = why;
        reply->abort();  // finishes the reply, which ends the wait below
    };
    const auto take_body = [&] {
        answer.body += reply->read(limits.max_body_bytes + 1 - answer.body.size());
        if (answer.body.size() > limits.max_body_bytes)
            cut(HttpAnswer::Cut::too_large);
    };

    // The calling background thread has no event loop of its own; the reply's
    // signals reach it only through this one.
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limits.max_body_bytes)
            cut(HttpAnswer::Cut::too_large);  // refused before a byte of it is read
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, take_body);

    QTimer stop_check;
    QObject::connect(&stop_check, &QTimer::timeout, &loop, [&] {
        if (stop_requested() || limits.stop.stop_requested())
            cut(HttpAnswer::Cut::stopped);
    });
    stop_check.start(STOP_CHECK_MS);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { cut(HttpAnswer::Cut::deadline); });
    if (!limits.deadline.isForever())
        deadline.start(static_cast<int>(qMin<qint64>(limits.deadline.remainingTime(), INT_MAX)));

    if (!reply->isFinished())
        loop.exec();
    if (answer.cut == HttpAnswer::Cut::none && reply->isOpen())
        take_body();  // whatever came with the end

    answer.error = reply->error();
    answer.error_text = reply->errorString();
    // Every abort above is marked; an unmarked cancel is the transfer timer's.
    if (answer.cut == HttpAnswer::Cut::none && answer.error == QNetworkReply::OperationCanceledError &&
        request.transferTimeout() > 0)
        answer.cut = HttpAnswer::Cut::wait_timed_out;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        answer.status = status.toInt();
    answer.location = reply->rawHeader("Location");
    return answer;
}
