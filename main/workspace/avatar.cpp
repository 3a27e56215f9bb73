#include "avatar.h"

#include "app.h"
#include "screen_parts.h"

#include "fonts.h"
#include "palette.h"
#include "service_client.h"
#include "http_exchange.h"
#include "jpeg_scans.h"
#include "thumb_image.h"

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
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https"));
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

void App::_load_avatar(QWidget* info_bar, const QString& url)
{
    QLabel* label = make_label(info_bar, QStringLiteral("👤"), mark_font(18), C::TEXT1, C::BG2);
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(14, 0, 6, 0);
    static_cast<QBoxLayout*>(info_bar->layout())->addWidget(label);
    avatar_lbl = label;

    const QUrl address(url);
    if (url.isEmpty() || !avatar::fetchable(address))
        return;
    // Shown only if the label still exists when the picture arrives.
    std::function<void(const QImage&)> show = [label = QPointer<QLabel>(label)](const QImage& image) {
        if (!label)
            return;
        label->setText({});
        label->setPixmap(QPixmap::fromImage(image));
    };
    background_work.start([address, tls = service->tls(), poster = poster, show = std::move(show)]() mutable {
        QImage image = avatar::fetch(address, tls);
        if (!image.isNull())
            poster->post([show = std::move(show), image = std::move(image)] { show(image); });
    });
}
