/*
 * Records what a file looks like at one moment and tells whether two paths lead to one file.
 * Outside Windows same_file() compares the device and inode from two stamps; on Windows it
 * compares resolved paths and takes no stamp.
 */
#include "file_identity.h"

#include <QFileInfo>

#ifndef Q_OS_WIN
#include <QFile>

#include <sys/stat.h>
#endif

namespace file_identity {

std::optional<Stamp> stamp(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    Stamp s;
    s.size = info.size();
    s.modified = info.lastModified();
#ifndef Q_OS_WIN
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    s.device = static_cast<std::uint64_t>(st.st_dev);
    s.inode = static_cast<std::uint64_t>(st.st_ino);
#endif
    return s;
}

bool same_file(const QString& a, const QString& b)
{
#ifdef Q_OS_WIN
    // Hard links aside, the canonical names of one file agree (case aside).
    const QString ca = QFileInfo(a).canonicalFilePath();
    // A missing file has an empty canonical path; without this test two missing files would count
    // as one.
    return !ca.isEmpty() && ca.compare(QFileInfo(b).canonicalFilePath(), Qt::CaseInsensitive) == 0;
#else
    const auto sa = stamp(a);
    const auto sb = stamp(b);
    // Inode numbers are unique only within a device, so both must agree.
    return sa && sb && sa->device == sb->device && sa->inode == sb->inode;
#endif
}

}  // namespace file_identity
