#include "http_exchange.h"

#include "background_threads.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace {

class SystemProxyFactory : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override { return systemProxyForQuery(query); }
};

}  // namespace

void use_system_proxy(QNetworkAccessManager& manager) { manager.setProxyFactory(new SystemProxyFactory); }

bool wait_until_finished(QNetworkReply& reply)
{
    // The calling background thread has no event loop of its own; the reply's
    // signals reach it only through this one.
    QEventLoop loop;
    QObject::connect(&reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    bool stopped = false;
    QTimer stop_check;
    QObject::connect(&stop_check, &QTimer::timeout, &loop, [&] {
        if (stop_requested()) {
            stopped = true;
            reply.abort();
        }
    });
    stop_check.start(50);
    if (!reply.isFinished())
        loop.exec();
    return !stopped;
}

HttpAnswer http_exchange(QNetworkAccessManager& manager, const QNetworkRequest& request,
                         const QByteArray& method, const QByteArray& body)
{
    std::unique_ptr<QNetworkReply> reply(method == "POST" ? manager.post(request, body) : manager.get(request));

    const bool completed = wait_until_finished(*reply);

    HttpAnswer answer;
    answer.error = reply->error();
    answer.error_text = reply->errorString();
    // The client never aborts a reply itself, so a cancelled one was ended by
    // the transfer timer set on the request.
    answer.timed_out =
        completed && answer.error == QNetworkReply::OperationCanceledError && request.transferTimeout() > 0;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        answer.status = status.toInt();
    if (reply->isOpen())  // an aborted reply is closed and has nothing to read
        answer.body = reply->readAll();
    answer.location = reply->rawHeader("Location");
    return answer;
}
