/*
 * Measures the free space behind a folder and refuses a job that needs more than there is. Needs
 * are summed by device before any comparison, so two folders that would each fit alone can fail
 * together.
 */
#include "video_processor/output/disk_space.h"

#include "video_processor/job_error.h"

#include <QDir>
#include <QLocale>
#include <QStorageInfo>

#include <map>

namespace disk_space {
namespace {

QString megabytes(std::int64_t bytes)
{
    // 1,610,612,736 bytes give "1536 MB".
    return QLocale::c().toString(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 0) + QStringLiteral(" MB");
}

}  // namespace

std::int64_t available(const QString& folder)
{
    const QStorageInfo storage(folder);
    if (!storage.isValid() || !storage.isReady())
        return -1;
    return storage.bytesAvailable();
}

void require(const QList<Need>& needs)
{
    // Folders on one device draw on the same free space.
    struct Device {
        QString folder;
        std::int64_t bytes = 0;
        std::int64_t free = -1;
    };
    std::map<QByteArray, Device> devices;
    for (const Need& need : needs) {
        const QStorageInfo storage(need.folder);
        // A folder whose storage gives no answer is left out and cannot stop the job.
        if (!storage.isValid() || !storage.isReady())
            continue;
        // The mount's root is part of the key, so two mounts that report one device name are
        // counted apart.
        Device& device = devices[storage.device() + '\0' + storage.rootPath().toUtf8()];
        if (device.folder.isEmpty()) {
            device.folder = need.folder;
            device.free = storage.bytesAvailable();
        }
        device.bytes += need.bytes;
    }
    for (const auto& [key, device] : devices) {
        // A negative figure means unknown and passes; a need equal to the free space passes too.
        if (device.free >= 0 && device.bytes > device.free)
            throw JobError(
                QStringLiteral("磁盘空间不足：%1 所在的磁盘需要约 %2，只剩 %3")
                    .arg(QDir::toNativeSeparators(device.folder), megabytes(device.bytes), megabytes(device.free)));
    }
}

}  // namespace disk_space
