#include "video_processor/output/file_identity.h"

#include <QFileInfo>

#ifdef Q_OS_WIN
#include "video_processor/output/long_path_win.h"

#include <qt_windows.h>
#else
#include <QFile>

#include <sys/stat.h>
#endif

namespace file_identity {
namespace {

// The file's device and number within it; false when it cannot be opened.
bool identify(const QString& path, std::uint64_t& device, std::uint64_t& inode)
{
#ifdef Q_OS_WIN
    // Opening for attributes only, with every sharing mode, disturbs nobody;
    // the backup flag lets a folder be opened too.
    const HANDLE handle = CreateFileW(long_path(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!ok)
        return false;
    device = info.dwVolumeSerialNumber;
    inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    return true;
#else
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    device = static_cast<std::uint64_t>(st.st_dev);
    inode = static_cast<std::uint64_t>(st.st_ino);
    return true;
#endif
}

}  // namespace

std::optional<Stamp> stamp(const QString& path)
{
    const QFileInfo info(path);
    Stamp s;
    if (!info.exists() || !identify(path, s.device, s.inode))
        return std::nullopt;
    s.size = info.size();
    s.modified = info.lastModified();
    return s;
}

bool same_file(const QString& a, const QString& b)
{
    const auto sa = stamp(a);
    const auto sb = stamp(b);
    return sa && sb && sa->device == sb->device && sa->inode == sb->inode;
}

}  // namespace file_identity
