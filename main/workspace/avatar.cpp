#include "workspace/avatar.h"

#include "runtime/result_relay.h"
#include "service/http_exchange.h"
#include "widgets/thumb_image.h"
#include "workspace/jpeg_scans.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace avatar {
bool fetchable(const QUrl& url)
{
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https"));
}

QImage fetch(const QUrl& url, const QSslConfiguration& tls, int timeout_ms)
{
    if (!fetchable(url))
        return {};
    QNetworkAccessManager manager;
    use_system_proxy(manager);
    // Redirects are followed, never from https to http and never off the web.
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", "Mozilla");
    request.setTransferTimeout(timeout_ms);
    if (url.scheme() == QLatin1StringView("https"))
        request.setSslConfiguration(tls);
    // The body is counted as it arrives and the download ends past the cap,
    // so no more than about MAX_BYTES is ever held.
    const HttpAnswer answer =
        http_exchange(manager, request, QByteArrayLiteral("GET"), {}, {MAX_BYTES, QDeadlineTimer(DEADLINE_MS), {}});
    if (answer.cut != HttpAnswer::Cut::none || answer.error != QNetworkReply::NoError)
        return {};
    return make_round(decode(answer.body));
}

QImage decode(const QByteArray& bytes)
{
    if (count_jpeg_scans(bytes) > MAX_JPEG_SCANS)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return read_bounded(reader, MAX_SOURCE_SIDE);
}

QImage make_round(const QImage& image)
{
    if (image.isNull())
        return {};
    const QImage scaled = scale_lanczos(image, image.rect(), QSize(SIDE, SIDE));
    if (scaled.isNull())
        return {};

    // The 8-bit mask: 255 inside the ellipse filling the box (0, 0)-(SIDE-1, SIDE-1),
    // 0 outside. A pixel is inside when its centre is; the result is symmetric
    // both ways, which Qt's aliased ellipse is not.
    QImage round = scaled.convertToFormat(QImage::Format_ARGB32);
    const double radius = SIDE / 2.0;
    for (int y = 0; y < SIDE; ++y) {
        auto* pixels = reinterpret_cast<QRgb*>(round.scanLine(y));
        const double dy = (y + 0.5 - radius) / radius;
        for (int x = 0; x < SIDE; ++x) {
            const double dx = (x + 0.5 - radius) / radius;
            const int alpha = dx * dx + dy * dy <= 1.0 ? 255 : 0;
            pixels[x] = qRgba(qRed(pixels[x]), qGreen(pixels[x]), qBlue(pixels[x]), alpha);
        }
    }
    return round;
}

}  // namespace avatar

void load_avatar(BackgroundThreads& threads, const QSslConfiguration& tls, QLabel& label, const QString& url)
{
    const QUrl address(url);
    if (url.isEmpty() || !avatar::fetchable(address))
        return;
    // Bound to the label: a picture for a label that is gone is dropped.
    run_for(
        threads, &label, [address, tls] { return avatar::fetch(address, tls); },
        [&label](QImage image) {
            if (image.isNull())
                return;
            label.setText({});
            label.setPixmap(QPixmap::fromImage(image));
        });
}
