#include "video_processor/rename_noreplace.h"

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
    if (errno != EINVAL && errno != ENOSYS)
        return last_error();
#endif
    return link_then_unlink(source, target);
}
