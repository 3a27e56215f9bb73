/*
 * Words a failed file operation for the user. A full disk and an overlong path have fixed texts;
 * otherwise the system's own text is used unless it is a placeholder. The QFileDevice form then
 * falls back on the errno form, which ends in a fixed sentence.
 */
#include "video_processor/output/io_error.h"

#include <QFileDevice>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace {

const QString DISK_FULL = QStringLiteral("磁盘空间不足");

// Texts that say nothing: Qt's and the C library's placeholders.
bool says_nothing(const QString& text)
{
    return text.isEmpty() || text.compare(QLatin1StringView("No error."), Qt::CaseInsensitive) == 0 ||
           text.startsWith(QLatin1StringView("Unknown error"), Qt::CaseInsensitive) ||
           text.compare(QLatin1StringView("Success"), Qt::CaseInsensitive) == 0;
}

bool disk_full_now(int system_error)
{
#ifdef Q_OS_WIN
    // Read from the thread, not from the argument, so a call made in between could hide the
    // reason.
    const DWORD last = GetLastError();
    if (last == ERROR_DISK_FULL || last == ERROR_HANDLE_DISK_FULL)
        return true;
#endif
#ifdef EDQUOT
    if (system_error == EDQUOT)
        return true;
#endif
    return system_error == ENOSPC;
}

}  // namespace

QString io_failure_text(int system_error)
{
    if (disk_full_now(system_error))
        return DISK_FULL;
    if (system_error == ENAMETOOLONG)
        return PATH_TOO_LONG;
    const QString text = system_error != 0 ? QString::fromLocal8Bit(std::strerror(system_error)) : QString();
    return says_nothing(text) ? QStringLiteral("系统未给出原因") : text;
}

QString io_failure_text(const QFileDevice& file)
{
    // Copied first, since the Qt calls below may change errno.
    const int system_error = errno;
    if (disk_full_now(system_error))
        return DISK_FULL;
    if (system_error == ENAMETOOLONG)
        return PATH_TOO_LONG;
    const QString text = file.errorString();
    return says_nothing(text) ? io_failure_text(system_error) : text;
}
