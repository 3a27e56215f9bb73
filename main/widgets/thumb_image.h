#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

class QImageReader;

// The part of a frame kept for a thumbnail of size `thumb`: the centred cut
// of the thumbnail's aspect ratio (all rows of a wider frame, all columns of
// a taller one). May be empty for a frame a pixel or two thin.
QRect thumb_crop_rect(QSize frame, QSize thumb);

// Scales `rect` of `image` to exactly `out` with a Lanczos filter. Null on failure.
QImage scale_lanczos(const QImage& image, const QRect& rect, QSize out);

// Reads the image behind `reader`, refusing one that declares more than
// `max_side` pixels on a side before any pixel is decoded, and one that
// decodes to another size than it declared. Null on any failure.
QImage read_bounded(QImageReader& reader, int max_side);

// Cuts `frame` with thumb_crop_rect and scales it to `thumb`. Null on any failure.
QImage thumbnail_from_frame(const QImage& frame, QSize thumb);
