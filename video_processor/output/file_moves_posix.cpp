/*
 * Carries out moves, removals and folder syncs with POSIX calls, turning errno into an error_code
 * on failure. The no-replace move tries the kernel's one-step rename and falls back to a hard link
 * plus an unlink. The renames do not flush the folder, so a new name is durable only after
 * sync_folder has run on it.
 */
#include "video_processor/output/file_moves.h"

#include <QFile>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

// For file systems that refuse the no-replace rename: a hard link fails when
// the name is taken; dropping the temporary name then completes the move.
std::error_code link_then_unlink(const QByteArray& from, const QByteArray& to)
{
    if (::link(from.constData(), to.constData()) != 0)
        return last_error();
    if (::unlink(from.constData()) != 0) {
        // Saved now, because the unlink below may overwrite errno.
        const std::error_code error = last_error();
        ::unlink(to.constData());  // the link just made: leave things as they were
        return error;
    }
    return {};
}

}  // namespace

std::error_code rename_noreplace(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return {};
    // These two mean that the kernel or file system lacks the flag. Any other error, such as
    // EEXIST for a taken name, is the final answer.
    if (errno != EINVAL && errno != ENOSYS)
        return last_error();
#endif
    return link_then_unlink(source, target);
}

std::error_code rename_replacing(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return last_error();
    return {};
}

std::error_code remove_file(const QString& path)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        return last_error();
    return {};
}

std::error_code sync_folder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return last_error();
    std::error_code error;
    // The error is read before close can change errno; the descriptor is closed either way.
    if (::fsync(fd) != 0)
        error = last_error();
    ::close(fd);
    return error;
}

bool held_by_another_program(const std::error_code& error)
{
    return error == std::errc::device_or_resource_busy || error == std::errc::text_file_busy;
}
