#pragma once

#include <QList>
#include <QString>

#include <cstdint>

// Room on disk for a job, checked before it starts rather than found missing
// after minutes of work.
namespace disk_space {

struct Need {
    QString folder;
    std::int64_t bytes = 0;
};

// Bytes this process may still write in `folder`; -1 when the system does not say.
std::int64_t available(const QString& folder);

// Throws JobError ("磁盘空间不足", naming the folder, what is needed and what is
// free) when a folder's device has less room than the needs on it together.
void require(const QList<Need>& needs);

}  // namespace disk_space
