/*
 * Words the notice of skipped files: the total first, then only the kinds whose count is above
 * zero.
 */
#include "workspace/skipped_files.h"

#include <QStringList>

QString SkippedFiles::text() const
{
    if (total() == 0)
        return {};
    QStringList kinds;
    if (repeated > 0)
        kinds.append(QStringLiteral("%1 个重复").arg(repeated));
    if (not_videos > 0)
        kinds.append(QStringLiteral("%1 个不是视频").arg(not_videos));
    if (outputs > 0)
        kinds.append(QStringLiteral("%1 个本系统的输出").arg(outputs));
    return QStringLiteral("已跳过 %1 个：").arg(total()) + kinds.join(QStringLiteral("，"));
}
