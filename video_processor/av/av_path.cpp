/*
 * Resolves a path against the current directory, whether or not the file exists, and marks it for
 * FFmpeg.
 */
#include "video_processor/av/av_path.h"

#include <QFile>
#include <QFileInfo>

QByteArray av_path(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
#ifdef Q_OS_WIN
    return QByteArrayLiteral("file:") + absolute.toUtf8();
#else
    return QByteArrayLiteral("file:") + QFile::encodeName(absolute);
#endif
}
