/*
 * Keeps a mutex-guarded set of normalised path keys; each operation builds its key before taking
 * the lock, so only the set access is serialised.
 */
#include "video_processor/output/path_set.h"

#include <QDir>
#include <QFileInfo>

bool PathSet::insert(const QString& path)
{
    const QString key = _key(path);
    const std::lock_guard lock(mutex_);
    if (keys_.contains(key))
        return false;
    keys_.insert(key);
    return true;
}

void PathSet::remove(const QString& path)
{
    const QString key = _key(path);
    const std::lock_guard lock(mutex_);
    keys_.remove(key);
}

bool PathSet::contains(const QString& path) const
{
    const QString key = _key(path);
    const std::lock_guard lock(mutex_);
    return keys_.contains(key);
}

QString PathSet::_key(const QString& path)
{
    // Purely textual: in /v, "a/../b.mp4" becomes "/v/b.mp4", but a symbolic link and its target
    // stay two entries.
    const QString cleaned = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
#ifdef Q_OS_WIN
    return cleaned.toCaseFolded();
#else
    return cleaned;
#endif
}
