#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

// Asked between packets (and by the library while it waits on the file):
// true once the grab should give up, because its tile went or the app closes.
using GrabStop = std::function<bool()>;

// One thumbnail, made on the calling (background) thread inside this process:
// the frame at 1 s of `filepath` (or the last frame of a shorter clip), cut to
// the aspect of `thumb` and scaled to it with Lanczos. No temporary file, no
// child process. Null on any failure and when `stop` answered true.
QImage grab_thumbnail(const QString& filepath, QSize thumb, const GrabStop& stop);
