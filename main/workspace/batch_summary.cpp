/*
 * Words the message shown after a batch: a single success line, or the counts, followed on the
 * process tab by a few failed names.
 */
#include "workspace/batch_summary.h"

#include <algorithm>

namespace {

constexpr qsizetype MAX_NAMES_SHOWN = 3;

}  // namespace

QString batch_summary(Tab tab, int ok, const QStringList& fails)
{
    const bool restore = tab == Tab::rest;
    if (fails.isEmpty())
        return restore ? QStringLiteral("全部还原成功！共 %1 个").arg(ok)
                       : QStringLiteral("全部处理成功！共 %1 个视频").arg(ok);
    const QString counts = QStringLiteral("成功 %1，失败 %2").arg(ok).arg(fails.size());
    if (restore)
        return counts;
    QStringList lines;
    // first() must not be asked for more than the list holds: two failures show two names, five
    // show three.
    for (const QString& name : fails.first(std::min(MAX_NAMES_SHOWN, fails.size())))
        lines.append(QStringLiteral("• ") + name);
    return counts + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
}
