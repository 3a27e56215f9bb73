#include "output_name.h"

#include "job_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBoundaryFinder>

namespace output_name {
namespace {

// File systems count a name's length in bytes of UTF-8 (Linux, macOS) or in
// UTF-16 units (Windows); 255 either way.
constexpr qsizetype NAME_LIMIT = 255;

qsizetype name_length(const QString& name)
{
#ifdef Q_OS_WIN
    return name.size();
#else
    return name.toUtf8().size();
#endif
}

// The stem cut, on a character boundary, so that stem + tail fits the limit.
QString fitted_stem(const QString& stem, const QString& tail)
{
    if (name_length(stem + tail) <= NAME_LIMIT)
        return stem;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, stem);
    characters.toEnd();
    while (characters.toPreviousBoundary() > 0) {
        const QString cut = stem.left(characters.position());
        if (name_length(cut + tail) <= NAME_LIMIT)
            return cut;
    }
    return {};
}

QString candidate(const QString& source_path, const QString& out_dir, const QString& suffix, int n)
{
    const QString dir = out_dir.isEmpty() ? QFileInfo(source_path).absolutePath() : out_dir;
    QString tail = suffix;
    if (n > 0)
        tail += QLatin1Char('_') + QString::number(n);
    tail += QStringLiteral(".mp4");
    return QDir(dir).filePath(fitted_stem(base_name(source_path), tail) + tail);
}

// A file, a folder, or even a dangling link holds the name.
bool taken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

}  // namespace

QString base_name(const QString& source_path)
{
    const QString component = QFileInfo(source_path).fileName();
    qsizetype lead = 0;
    while (lead < component.size() && component.at(lead) == QLatin1Char('.'))
        ++lead;
    const qsizetype dot = component.lastIndexOf(QLatin1Char('.'));
    return dot > lead ? component.left(dot) : component;
}

QString choose(const QString& source_path, const QString& out_dir, const QString& suffix)
{
    for (int n = 0;; ++n) {
        const QString path = candidate(source_path, out_dir, suffix, n);
        if (!taken(path))
            return path;
    }
}

QString reserve(const QString& source_path, const QString& out_dir, const QString& suffix)
{
    for (int n = 0;; ++n) {
        const QString path = candidate(source_path, out_dir, suffix, n);
        if (taken(path))
            continue;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return QFileInfo(path).absoluteFilePath();
        if (!taken(path))  // not lost to a race: the folder is missing or not writable
            throw JobError(
                QStringLiteral("无法创建输出文件 %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    }
}

}  // namespace output_name
