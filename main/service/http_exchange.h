#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QNetworkReply>
#include <QString>

#include <optional>
#include <stop_token>

class QNetworkAccessManager;
class QNetworkRequest;

// What bounds one exchange besides the request's own transfer time-out (each
// connect and each wait for data).
struct ExchangeLimits {
    qint64 max_body_bytes = 0;  // required: a larger body, declared or counted as it arrives, ends the exchange
    QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever);  // when the whole call gives up
    std::stop_token stop;                                               // a caller that no longer wants the answer
};

// What one HTTP request/answer pair left behind.
struct HttpAnswer {
    // Why the exchange was ended before its natural end, if it was.
    enum class Cut { none, wait_timed_out, deadline, too_large, stopped };
    Cut cut = Cut::none;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString error_text;
    std::optional<int> status;  // no value when no answer head arrived
    QByteArray body;            // at most max_body_bytes
    QByteArray location;        // the Location header, raw
};

// The user's system proxy settings, asked afresh for every request; set on
// this manager only, so that no process-wide state changes.
void use_system_proxy(QNetworkAccessManager& manager);

// Sends one request with `manager` (owned by the calling thread) and waits
// for its end in a local event loop, reading the body as it arrives. `body`
// is sent only when `method` is POST. The exchange is abandoned (and marked
// in `cut`) when the body outgrows the cap, the deadline passes, `stop` is
// requested or the app asks this background thread to stop (shutdown).
HttpAnswer http_exchange(QNetworkAccessManager& manager, const QNetworkRequest& request, const QByteArray& method,
                         const QByteArray& body, const ExchangeLimits& limits);
