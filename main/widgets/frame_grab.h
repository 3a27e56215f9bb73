#pragma once

#include <cancel_token.h>

#include <QImage>
#include <QSize>
#include <QString>

// One thumbnail, made on the calling (background) thread: ffmpeg writes the
// frame at 1 s of `filepath` to a fresh temporary ".jpg", which is decoded,
// cut and scaled to `thumb`, then deleted whatever happened. `program` is
// ffmpeg's absolute path. Cancelling `stop` kills the running ffmpeg. Returns a
// null image on any failure.
QImage grab_thumbnail(const QString& program, const QString& filepath, QSize thumb, const CancelToken& stop);
