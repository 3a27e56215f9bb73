#pragma once

#include <QByteArray>
#include <QString>

// A file's name as FFmpeg's file functions take it: absolute, marked as a
// file so that "pipe:1" or "concat:a|b" is never read as a protocol, in the
// encoding the library expects (UTF-8 on Windows, the system's elsewhere).
QByteArray av_path(const QString& path);
