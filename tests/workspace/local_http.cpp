/*
 * Answers HTTP requests on a loopback port from a table of fixed routes and records what was
 * asked. Each connection leads to serve(), which gathers bytes until the header is complete, notes
 * the request, then writes the answer and closes. This runs from the owning thread's event loop,
 * which has to keep turning while a client waits.
 */
#include "local_http.h"

#include <QTcpSocket>

LocalHttp::LocalHttp()
{
    // Port 0 lets the system pick a free port, which url() reads back.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QUrl LocalHttp::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
}

void LocalHttp::serve(QTcpSocket* socket)
{
    // A header can arrive in pieces, so what came so far is kept on the socket itself and goes
    // away with it.
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    socket->setProperty("head", head);
    if (!head.contains("\r\n\r\n") || socket->property("answered").toBool())
        return;
    socket->setProperty("answered", true);

    // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes
    // from the header values.
    const QList<QByteArray> lines = head.left(head.indexOf("\r\n\r\n")).split('\n');
    Request request;
    request.path = lines.first().split(' ').value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
    }
    requests.append(request);

    const Answer answer = routes.value(request.path, Answer{404, QByteArrayLiteral("not found"), false});
    // The request is already recorded; the client waits on an open connection until it gives up.
    if (answer.hold)
        return;
    socket->write("HTTP/1.1 " + QByteArray::number(answer.status) +
                  " X\r\nContent-Length: " + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n");
    socket->write(answer.body);
    socket->disconnectFromHost();
}
