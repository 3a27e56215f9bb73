#include "http_exchange.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <memory>

HttpAnswer http_exchange(QNetworkAccessManager& manager, const QNetworkRequest& request,
                         const QByteArray& method, const QByteArray& body)
{
    std::unique_ptr<QNetworkReply> reply(method == "POST" ? manager.post(request, body) : manager.get(request));

    // This runs on a background thread that has no event loop of its own;
    // the reply's signals reach this thread only through this loop.
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();

    HttpAnswer answer;
    answer.error = reply->error();
    answer.error_text = reply->errorString();
    // The client never aborts a reply itself, so a cancelled one was ended by
    // the transfer timer set on the request.
    answer.timed_out = answer.error == QNetworkReply::OperationCanceledError && request.transferTimeout() > 0;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        answer.status = status.toInt();
    if (reply->isOpen())  // an aborted reply is closed and has nothing to read
        answer.body = reply->readAll();
    answer.location = reply->rawHeader("Location");
    return answer;
}
