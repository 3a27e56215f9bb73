#include "held_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <mutex>
#include <utility>

// The parts of HeldFile that are the same everywhere; the platform's side
// lives in held_file_posix.cpp and held_file_win.cpp.

namespace {

// The files held in this process. Some file systems (NFS, for one) emulate
// flock() with locks that belong to the whole process, which would not keep a
// sweep in this very process off a file another of its jobs writes.
std::mutex& held_mutex()
{
    static std::mutex mutex;
    return mutex;
}

QSet<QString>& held_here()
{
    static QSet<QString> paths;
    return paths;
}

QString key(const QString& path)
{
    const QString cleaned = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
#ifdef Q_OS_WIN
    return cleaned.toCaseFolded();
#else
    return cleaned;
#endif
}

}  // namespace

HeldFile::HeldFile(const QString& path, std::error_code& error) : handle_(_create_held(path, error))
{
    if (!held())
        return;
    path_ = key(path);
    const std::lock_guard lock(held_mutex());
    held_here().insert(path_);
}

HeldFile::~HeldFile() { release(); }

HeldFile::HeldFile(HeldFile&& other) noexcept
    : handle_(std::exchange(other.handle_, NONE)), path_(std::exchange(other.path_, QString()))
{
}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept
{
    if (this != &other) {
        release();
        handle_ = std::exchange(other.handle_, NONE);
        path_ = std::exchange(other.path_, QString());
    }
    return *this;
}

void HeldFile::release_for_rename()
{
    if (_RENAME_NEEDS_RELEASE)
        release();
}

void HeldFile::release()
{
    if (!held())
        return;
    {
        const std::lock_guard lock(held_mutex());
        held_here().remove(std::exchange(path_, QString()));
    }
    _close(std::exchange(handle_, NONE));
}

bool HeldFile::remove_if_abandoned(const QString& path)
{
    {
        const std::lock_guard lock(held_mutex());
        if (held_here().contains(key(path)))
            return false;
    }
    return _remove_unheld(path);
}
