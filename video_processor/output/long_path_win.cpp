#include "video_processor/output/long_path_win.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Below this even a folder's name (which must leave room for an 8.3 file name
// in it) passes without the mark.
constexpr int SHORT_ENOUGH = 248;

}  // namespace

std::wstring long_path(const QString& path)
{
    // The mark turns off the system's clean-up of the name: "." and ".." must
    // be gone and every separator a backslash before it is added.
    QString native = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (native.size() >= SHORT_ENOUGH && !native.startsWith(QLatin1StringView("\\\\?\\"))) {
        if (native.startsWith(QLatin1StringView("\\\\")))
            native = QStringLiteral("\\\\?\\UNC\\") + native.mid(2);
        else if (native.size() > 2 && native.at(1) == QLatin1Char(':'))
            native = QStringLiteral("\\\\?\\") + native;
    }
    return native.toStdWString();
}
