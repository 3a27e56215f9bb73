#include "signin/qr_image.h"

#include <qrencode.h>

#include <QColor>
#include <QPainter>

#include <memory>

namespace {

constexpr int MODULE_PX = 4;
constexpr int QUIET_MODULES = 2;
// The most that version 40 holds at level M in 8-bit mode. Longer text is
// refused before the encoder sees it: its mode splitting grows with the square
// of the length, and a few megabytes would hold the interface thread for minutes.
constexpr qsizetype MAX_QR_BYTES = 2331;
const QColor DARK_MODULE(0xff, 0xff, 0xff);
const QColor LIGHT_MODULE(0x1c, 0x20, 0x30);  // the QR box's own background

using Code = std::unique_ptr<QRcode, decltype(&QRcode_free)>;

Code encode(const QByteArray& utf8)
{
    // Level M, the smallest version that holds the text.
    if (utf8.contains('\0'))  // the string form would stop at the NUL
        return Code(QRcode_encodeData(static_cast<int>(utf8.size()),
                                      reinterpret_cast<const unsigned char*>(utf8.constData()), 0, QR_ECLEVEL_M),
                    &QRcode_free);
    return Code(QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
}

}  // namespace

QImage make_qr_image(const QString& data, int size)
{
    // UTF-8 takes at least one byte per UTF-16 unit: no need to convert a long text.
    if (size <= 0 || data.size() > MAX_QR_BYTES)
        return {};
    const QByteArray utf8 = data.toUtf8();
    if (utf8.size() > MAX_QR_BYTES)
        return {};
    const Code code = encode(utf8);
    if (!code)
        return {};

    const int width = code->width;
    const int side = (width + 2 * QUIET_MODULES) * MODULE_PX;
    QImage drawing(side, side, QImage::Format_RGB32);
    if (drawing.isNull())
        return {};
    drawing.fill(LIGHT_MODULE);
    {
        QPainter painter(&drawing);
        for (int y = 0; y < width; ++y)
            for (int x = 0; x < width; ++x)
                if (code->data[y * width + x] & 1)  // bit 0: dark module
                    painter.fillRect((x + QUIET_MODULES) * MODULE_PX, (y + QUIET_MODULES) * MODULE_PX, MODULE_PX,
                                     MODULE_PX, DARK_MODULE);
    }
    return drawing.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}
