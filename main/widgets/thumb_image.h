#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

class QString;

// The part of a frame kept for a thumbnail of size `thumb`: the centred cut
// of the thumbnail's aspect ratio (all rows of a wider frame, all columns of
// a taller one). May be empty for a frame a pixel or two thin.
QRect thumb_crop_rect(QSize frame, QSize thumb);

// Scales `rect` of `image` to exactly `out` with a Lanczos filter. Null on failure.
QImage scale_lanczos(const QImage& image, const QRect& rect, QSize out);

// Decodes the image file at `path` (refusing absurd sizes before decoding),
// cuts it with thumb_crop_rect and scales it to `thumb`. Null on any failure.
QImage thumbnail_from_file(const QString& path, QSize thumb);
