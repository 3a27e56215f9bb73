#include "media_duration.h"

#include <QRegularExpression>
#include <QString>

std::optional<double> duration_from_ffmpeg_log(const QByteArray& log)
{
    static const QRegularExpression pattern(QStringLiteral(R"(Duration:\s*(\d+):(\d{2}):(\d{2}(?:\.\d+)?))"));
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(log));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toDouble() * 3600.0 + match.captured(2).toDouble() * 60.0 + match.captured(3).toDouble();
}

std::optional<std::int64_t> audio_bytes_from_ffmpeg_log(const QByteArray& log)
{
    static const QRegularExpression pattern(QStringLiteral(R"(\baudio:(\d{1,15})kB\b)"));
    // The closing line is the last one that says it.
    QRegularExpressionMatchIterator matches = pattern.globalMatch(QString::fromUtf8(log));
    std::optional<std::int64_t> bytes;
    while (matches.hasNext())
        bytes = matches.next().captured(1).toLongLong() * 1024;
    return bytes;
}
