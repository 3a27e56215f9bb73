#include "video_processor/output/held_file.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// flock() locks belong to an open file description, not to the process (as
// fcntl() locks do): a sweep in this very process, opening the file anew,
// cannot take the lock a running job holds. The kernel drops the lock when the
// holder ends in any way, kill -9 included, which is what makes a file left
// unlocked safe to remove.

namespace {

// Whether `path` still names the file open as `fd`.
bool names_file(const QByteArray& path, int fd)
{
    struct stat by_name {};
    struct stat by_fd {};
    return ::lstat(path.constData(), &by_name) == 0 && ::fstat(fd, &by_fd) == 0 && by_name.st_dev == by_fd.st_dev &&
           by_name.st_ino == by_fd.st_ino;
}

}  // namespace

// The hold lasts through the rename.
const bool HeldFile::_RENAME_NEEDS_RELEASE = false;

std::intptr_t HeldFile::_create_held(const QString& path, std::error_code& error)
{
    error.clear();
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error.assign(errno, std::generic_category());
        return NONE;
    }
    if (::flock(fd, LOCK_EX) != 0) {
        error.assign(errno, std::generic_category());
        ::unlink(name.constData());
        ::close(fd);
        return NONE;
    }
    // Between the creation and the lock a sweep may have found the file
    // unlocked and removed it: then it is not ours to write any more.
    if (!names_file(name, fd)) {
        ::close(fd);
        error = std::make_error_code(std::errc::file_exists);
        return NONE;
    }
    return fd;
}

void HeldFile::_close(std::intptr_t handle) { ::close(static_cast<int>(handle)); }

// The hold was opened before anything was written, so a write-back error of
// the system's cache since then is reported here (Linux keeps such errors for
// every descriptor that was open when they happened).
std::error_code HeldFile::_flush(std::intptr_t handle)
{
    if (::fdatasync(static_cast<int>(handle)) != 0)
        return {errno, std::generic_category()};
    return {};
}

bool HeldFile::_remove_unheld(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: a named pipe under such a name must not stall the sweep.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool removed = false;
    // Locked by us, the file has no live holder: its creator ended, or it has
    // not locked it yet and will see it gone and pick another name.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && names_file(name, fd))
        removed = ::unlink(name.constData()) == 0;
    ::close(fd);
    return removed;
}
