/*
 * Turns a picture into a tile-sized image: a centred cut to the tile's aspect, then one libswscale
 * pass over just that cut. A separate path reads an image file within a size limit. Failures come
 * back as null images, so a caller need only test isNull().
 */
#include "widgets/thumb_image.h"

#include "widgets/sws_holder.h"

#include <QImageReader>
#include <QString>

#include <array>
#include <cstdint>

QRect thumb_crop_rect(QSize frame, QSize thumb)
{
    const int iw = frame.width();
    const int ih = frame.height();
    if (iw <= 0 || ih <= 0 || thumb.isEmpty())
        return {};
    const double r = static_cast<double>(thumb.width()) / static_cast<double>(thumb.height());
    if (static_cast<double>(iw) / static_cast<double>(ih) > r) {
        // Rounds down, so the cut never exceeds the frame: 1920 x 1080 for a 200 x 113 tile gives
        // nw = 1911 and a left edge of 4.
        const int nw = static_cast<int>(static_cast<double>(ih) * r);
        return {(iw - nw) / 2, 0, nw, ih};
    }
    const int nh = static_cast<int>(static_cast<double>(iw) / r);
    return {0, (ih - nh) / 2, iw, nh};
}

QImage scale_lanczos(const QImage& image, const QRect& rect, QSize out)
{
    // The containment test also keeps the pointer arithmetic below inside the image.
    if (rect.isEmpty() || out.isEmpty() || !image.rect().contains(rect))
        return {};
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull())
        return {};
    QImage scaled(out, QImage::Format_RGB888);
    if (scaled.isNull())
        return {};

    // Full-resolution chroma: RGB in, RGB out, no colour bleeding at edges.
    const int flags = SWS_LANCZOS | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP | SWS_ACCURATE_RND;
    const av::Scaler context(sws_getContext(rect.width(), rect.height(), AV_PIX_FMT_RGB24, out.width(), out.height(),
                                            AV_PIX_FMT_RGB24, flags, nullptr, nullptr, nullptr));
    if (!context)
        return {};
    // Points at the cut's first pixel, three bytes to a pixel; the stride stays the whole image's,
    // so each step down skips what lies beside the cut.
    const std::array<const std::uint8_t*, 4> src{rgb.constScanLine(rect.y()) + rect.x() * 3, nullptr, nullptr, nullptr};
    const std::array<int, 4> src_stride{static_cast<int>(rgb.bytesPerLine()), 0, 0, 0};
    const std::array<std::uint8_t*, 4> dst{scaled.bits(), nullptr, nullptr, nullptr};
    const std::array<int, 4> dst_stride{static_cast<int>(scaled.bytesPerLine()), 0, 0, 0};
    const int rows =
        sws_scale(context.get(), src.data(), src_stride.data(), 0, rect.height(), dst.data(), dst_stride.data());
    return rows == out.height() ? scaled : QImage();
}

QImage read_bounded(QImageReader& reader, int max_side)
{
    const QSize size = reader.size();
    // A format that cannot tell its size beforehand gives an invalid one and is refused too.
    if (!size.isValid() || size.isEmpty() || size.width() > max_side || size.height() > max_side)
        return {};
    QImage image;
    if (!reader.read(&image) || image.size() != size)
        return {};
    return image;
}

QImage thumbnail_from_frame(const QImage& frame, QSize thumb)
{
    // A null frame gives an empty cut, and scale_lanczos a null image.
    return scale_lanczos(frame, thumb_crop_rect(frame.size(), thumb), thumb);
}
