#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QString>

#include <optional>

class QNetworkAccessManager;
class QNetworkRequest;

// What one HTTP request/answer pair left behind.
struct HttpAnswer {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString error_text;
    bool timed_out = false;     // the request's transfer timer ended it
    std::optional<int> status;  // no value when no answer head arrived
    QByteArray body;
    QByteArray location;        // the Location header, raw
};

// The user's system proxy settings, asked afresh for every request; set on
// this manager only, so that no process-wide state changes.
void use_system_proxy(QNetworkAccessManager& manager);

// Waits in a local event loop until `reply` has finished. When the app asks
// this background thread to stop (shutdown), the reply is aborted instead.
// Returns false when it was aborted that way.
bool wait_until_finished(QNetworkReply& reply);

// Sends one request with `manager` (owned by the calling thread) and waits
// for its end in a local event loop. `body` is sent only when `method` is POST.
HttpAnswer http_exchange(QNetworkAccessManager& manager, const QNetworkRequest& request,
                         const QByteArray& method, const QByteArray& body);
