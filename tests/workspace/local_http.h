#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

// A plain HTTP/1.1 server on 127.0.0.1 serving fixed answers by path. It runs
// on the thread that made it, so the client under test must run on another.
class LocalHttp : public QObject {
    Q_OBJECT
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        bool hold = false;  // read the request, never answer
    };
    struct Request {
        QByteArray path;
        QHash<QByteArray, QByteArray> headers;  // names in lower case
    };

    LocalHttp();
    QUrl url(const QString& path) const;

    QHash<QByteArray, Answer> routes;
    QList<Request> requests;

private:
    void serve(QTcpSocket* socket);

    QTcpServer server_;
};
