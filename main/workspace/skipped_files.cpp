#include "workspace/skipped_files.h"

#include <QStringList>

QString SkippedFiles::text() const
{
    QStringList parts;
    // First: the note may be cut to the row's width, and this is the one that matters most.
    if (walk_cut_at > 0)
        parts.append(QStringLiteral("文件夹内容太多，只查看了 %1 项，其余未添加").arg(walk_cut_at));
    if (total() > 0) {
        QStringList kinds;
        if (repeated > 0)
            kinds.append(QStringLiteral("%1 个重复").arg(repeated));
        if (not_videos > 0)
            kinds.append(QStringLiteral("%1 个不是视频").arg(not_videos));
        if (outputs > 0)
            kinds.append(QStringLiteral("%1 个本系统的输出").arg(outputs));
        parts.append(QStringLiteral("已跳过 %1 个：").arg(total()) + kinds.join(QStringLiteral("，")));
    }
    return parts.join(QStringLiteral("；"));
}
